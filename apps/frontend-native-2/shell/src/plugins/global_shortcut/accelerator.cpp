/*
 * Parses shortcut text into an X11 modifier mask and key symbol, and tracks which shortcut keys
 * are down. The parser splits at "+", collects modifiers in any order and accepts one key, which
 * must come last. HeldShortcuts is separate from parsing: it maps a key code to the shortcut its
 * press started, so that a caller can tell a new press from a repeat.
 */
#include "plugins/global_shortcut/accelerator.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <array>

#include "core/text.h"

namespace sundew {

namespace {

struct Named {
  std::string_view name;
  unsigned long keysym;
};

// Names must be lower case here, because the parser compares them with a token it has already
// lowered.
constexpr std::array<Named, 26> kKeys = {{
    {"esc", XK_Escape},       {"escape", XK_Escape},   {"space", XK_space},        {"enter", XK_Return},
    {"return", XK_Return},    {"tab", XK_Tab},         {"backspace", XK_BackSpace}, {"delete", XK_Delete},
    {"insert", XK_Insert},    {"home", XK_Home},       {"end", XK_End},            {"pageup", XK_Page_Up},
    {"pagedown", XK_Page_Down}, {"up", XK_Up},         {"down", XK_Down},          {"left", XK_Left},
    {"right", XK_Right},      {"arrowup", XK_Up},      {"arrowdown", XK_Down},     {"arrowleft", XK_Left},
    {"arrowright", XK_Right}, {"minus", XK_minus},     {"equal", XK_equal},        {"comma", XK_comma},
    {"period", XK_period},    {"slash", XK_slash},
}};

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator acc;
  bool have_key = false;
  for (std::string_view raw : split(text, '+')) {
    const std::string token = ascii_lower(raw);
    if (token.empty()) return Error{"invalid shortcut: " + std::string(text)};
    // Checked before the modifiers too, so "a+ctrl" is refused just as "a+b" is.
    if (have_key) return Error{"invalid shortcut: " + std::string(text) + " (the key must come last)"};
    if (token == "cmd" || token == "command" || token == "super" || token == "meta") {
      acc.modifiers |= Mod4Mask;
    } else if (token == "ctrl" || token == "control" || token == "cmdorctrl" || token == "commandorcontrol") {
      acc.modifiers |= ControlMask;
    } else if (token == "shift") {
      acc.modifiers |= ShiftMask;
    } else if (token == "alt" || token == "option") {
      acc.modifiers |= Mod1Mask;
    } else {
      have_key = true;
      // Letters give the lower-case symbol even with Shift in the chord; Shift is carried by the
      // mask alone.
      if (token.size() == 1 && ((token[0] >= 'a' && token[0] <= 'z') || (token[0] >= '0' && token[0] <= '9'))) {
        acc.keysym = static_cast<unsigned char>(token[0]);  // XK_a.. and XK_0.. equal their ASCII codes
      } else if (token.size() >= 2 && token[0] == 'f' && token.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int n = std::stoi(token.substr(1));
        if (n < 1 || n > 24) return Error{"invalid shortcut key: " + std::string(raw)};
        // The F-key symbols are consecutive: "f5" gives XK_F1 + 4, which is XK_F5.
        acc.keysym = XK_F1 + unsigned(n - 1);
      } else if (token.starts_with("key") && token.size() == 4 && token[3] >= 'a' && token[3] <= 'z') {
        // Accepts key names such as "KeyU", lowered to "keyu", whose fourth character is the key.
        acc.keysym = static_cast<unsigned char>(token[3]);
      } else if (token.starts_with("digit") && token.size() == 6 && token[5] >= '0' && token[5] <= '9') {
        acc.keysym = static_cast<unsigned char>(token[5]);
      } else {
        bool found = false;
        for (const Named& k : kKeys) {
          if (k.name == token) {
            acc.keysym = k.keysym;
            found = true;
          }
        }
        if (!found) return Error{"invalid shortcut key: " + std::string(raw)};
      }
    }
  }
  if (!have_key) return Error{"invalid shortcut: " + std::string(text) + " (no key)"};
  return acc;
}

bool HeldShortcuts::press(unsigned keycode, const std::string& shortcut) {
  // An entry already there is left unchanged and gives false, so a repeat keeps the shortcut of
  // the first press.
  return held_.try_emplace(keycode, shortcut).second;
}

std::optional<std::string> HeldShortcuts::release(unsigned keycode, bool repeat_follows) {
  const auto it = held_.find(keycode);
  // Keeping the entry when a repeat follows makes the press that comes next count as a repeat in
  // press().
  if (it == held_.end() || repeat_follows) return std::nullopt;
  std::string shortcut = std::move(it->second);
  held_.erase(it);
  return shortcut;
}

}  // namespace sundew
