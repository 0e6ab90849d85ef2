// Shortcut strings to X11 modifiers and keys.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include "plugins/global_shortcut/accelerator.h"

namespace sundew {
namespace {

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
    ASSERT_TRUE(a) << c.text << ": " << a.error();
    EXPECT_EQ(*a, c.want) << c.text;
  }
}

TEST(Accelerator, RejectsMalformedChords) {
  for (const char* text : {"", "cmd", "cmd+", "+esc", "cmd++esc", "esc+cmd", "cmd+nosuchkey", "F0", "F25", "a+b"}) {
    EXPECT_FALSE(parse_accelerator(text)) << text;
  }
}

}  // namespace
}  // namespace sundew
