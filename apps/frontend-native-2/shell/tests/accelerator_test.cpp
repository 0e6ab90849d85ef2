// Shortcut strings to X11 modifiers and keys.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include "plugins/global_shortcut/accelerator.h"

namespace sundew {
namespace {

// The three spellings cmd, command and super share Mod4Mask, while cmdorctrl gives ControlMask.
// Case does not matter, and page key codes such as KeyP, Digit1 and ArrowUp are accepted beside
// plain key names. Shift adds only its mask: "cmdorctrl+shift+u" still wants the lower-case XK_u.
TEST(Accelerator, ParsesTheApplicationsChords) {
  struct Case {
    std::string text;
    Accelerator want;
  };
  const Case cases[] = {
      {"cmd+esc", {Mod4Mask, XK_Escape}},
      {"Command+Escape", {Mod4Mask, XK_Escape}},
      {"super+esc", {Mod4Mask, XK_Escape}},
      {"cmdorctrl+shift+u", {ControlMask | ShiftMask, XK_u}},
      {"CmdOrCtrl+N", {ControlMask, XK_n}},
      {"alt+F4", {Mod1Mask, XK_F4}},
      {"ctrl+KeyP", {ControlMask, XK_p}},
      {"shift+Digit1", {ShiftMask, XK_1}},
      {"F12", {0, XK_F12}},
      {"ctrl+alt+ArrowUp", {ControlMask | Mod1Mask, XK_Up}},
  };
  for (const Case& c : cases) {
    auto a = parse_accelerator(c.text);
    // Must stop the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(a) << c.text << ": " << a.error();
    EXPECT_EQ(*a, c.want) << c.text;
  }
}

TEST(Accelerator, RejectsMalformedChords) {
  // A chord needs exactly one key, placed last: "esc+cmd" has its key first and "a+b" has two.
  // Function keys outside the supported range, here F0 and F25, fail as unknown names do.
  for (const char* text : {"", "cmd", "cmd+", "+esc", "cmd++esc", "esc+cmd", "cmd+nosuchkey", "F0", "F25", "a+b"}) {
    EXPECT_FALSE(parse_accelerator(text)) << text;
  }
}

}  // namespace
}  // namespace sundew

namespace sundew {
namespace {

// Key events of one shortcut key in order; "P" a press, "R" a release, "r" a release that an
// auto-repeat press follows at once. What the page hears for each.
TEST(HeldShortcuts, AHeldChordIsOnePressAndOneRelease) {
  struct Case {
    const char* name;
    std::string events;
    std::string heard;  // "P" Pressed, "R" Released, "-" nothing
  };
  const Case cases[] = {
      {"a short press", "PR", "PR"},
      {"held with detectable auto-repeat", "PPPPR", "P---R"},
      {"held without detectable auto-repeat", "PrPrPR", "P----R"},
      {"two presses", "PRPR", "PRPR"},
      {"a held press, then another", "PPRPPR", "P-RP-R"},
      {"a release whose press was not seen", "RPR", "-PR"},
  };
  constexpr unsigned kEsc = 9;
  for (const Case& c : cases) {
    HeldShortcuts held;
    std::string heard;
    for (char ev : c.events) {
      // The second argument of release() says that a repeat press follows at once. In "PrPrPR" the
      // first press is heard, each "r" keeps the key held, so the presses after it are silent, and
      // the last "R" ends it: "P----R".
      if (ev == 'P') heard += held.press(kEsc, "cmd+esc") ? 'P' : '-';
      else heard += held.release(kEsc, ev == 'r') ? 'R' : '-';
    }
    EXPECT_EQ(heard, c.heard) << c.name;
  }
}

TEST(HeldShortcuts, KeysAreHeldApartAndAReleaseNamesItsShortcut) {
  HeldShortcuts held;
  EXPECT_TRUE(held.press(9, "cmd+esc"));
  EXPECT_TRUE(held.press(57, "ctrl+n"));
  EXPECT_FALSE(held.press(9, "cmd+esc"));
  EXPECT_EQ(held.release(57, false), std::optional<std::string>("ctrl+n"));
  EXPECT_EQ(held.release(9, false), std::optional<std::string>("cmd+esc"));
  // The first release already ended the hold, so a second one has no shortcut to name.
  EXPECT_EQ(held.release(9, false), std::nullopt);
  EXPECT_TRUE(held.press(9, "cmd+esc"));
  held.clear();
  // Without clear() this press would count as a repeat of the one above and return false.
  EXPECT_TRUE(held.press(9, "cmd+esc")) << "cleared with the registrations";
}

}  // namespace
}  // namespace sundew
