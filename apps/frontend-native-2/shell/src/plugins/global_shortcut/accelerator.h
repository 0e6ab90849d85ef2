#pragma once
// Shortcut strings ("cmd+esc", "CmdOrCtrl+Shift+U") as X11 modifier masks and key symbols.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace sundew {

// A parsed shortcut: X11 modifier mask (ShiftMask, ControlMask, Mod1Mask, Mod4Mask) and key symbol.
struct Accelerator {
  unsigned modifiers = 0;
  unsigned long keysym = 0;
  bool operator==(const Accelerator&) const = default;
};

// Parses a shortcut; "cmd", "command", "super" and "meta" are Super (Mod4), "cmdorctrl" is Control.
Result<Accelerator> parse_accelerator(std::string_view text);

// The keys of shortcuts held down now, so that a held chord counts as one press. With the server's
// detectable auto-repeat a held key sends press after press and one release at the end; without it, each
// repeat is a release followed at once by a press with the same time stamp.
class HeldShortcuts {
 public:
  // A press of a shortcut's key: true for a new physical press, false for a repeat while the key is held.
  bool press(unsigned keycode, const std::string& shortcut);
  // A release of a key: the shortcut its press started, or nothing when the key was not held or when
  // `repeat_follows` (the next event presses the same key at the same time), for then it is still held.
  // The modifiers may be let go first, so a release is matched by its key alone.
  std::optional<std::string> release(unsigned keycode, bool repeat_follows);
  void clear() { held_.clear(); }

 private:
  std::map<unsigned, std::string> held_;
};

}  // namespace sundew
