#pragma once
// Shortcut strings ("cmd+esc", "CmdOrCtrl+Shift+U") as X11 modifier masks and key symbols.
#include <cstdint>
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

}  // namespace sundew
