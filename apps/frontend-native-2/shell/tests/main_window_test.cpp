// The window "main": toggle, hide, show, close requests and the second-launch focus.
#include <gtest/gtest.h>

#include <memory>

#include "app/main_window.h"
#include "fake_window.h"

namespace sundew {
namespace {

using testing::FakeLookup;
using testing::FakeWindow;

// Drives the window logic against FakeWindow objects registered by label in a FakeLookup, so no
// real window is involved. A fake notes the name of each call in order and can be told to fail one
// of them, which lets the tests compare the exact sequence of calls as well as the final state.
// The later tests feed PressFocus made-up times to settle whether a key press itself brought the
// focus, and then check that the toggle acts on the focus from before the press.
struct ToggleCase {
  const char* name;
  bool visible, focused;
  bool after_visible, after_focused;
  std::vector<std::string> calls;
};

TEST(ToggleMainWindow, StateTable) {
  // A hidden window lists is_visible twice because its state is asked once more before show. Focus
  // isn't asked for there, since a hidden window is shown whatever its focus.
  const ToggleCase cases[] = {
      {"VisibleFocusedIsHidden", true, true, false, false, {"is_visible", "is_focused", "hide"}},
      {"VisibleUnfocusedIsFocused", true, false, true, true, {"is_visible", "is_focused", "set_focus"}},
      {"HiddenIsShownThenFocused", false, false, true, true, {"is_visible", "is_visible", "show", "set_focus"}},
  };
  for (const ToggleCase& c : cases) {
    FakeLookup app;
    FakeWindow& w = app.add("main");
    w.visible = c.visible;
    w.focused = c.focused;
    ASSERT_TRUE(toggle_main_window(app)) << c.name;
    EXPECT_EQ(w.visible, c.after_visible) << c.name;
    EXPECT_EQ(w.focused, c.after_focused) << c.name;
    EXPECT_EQ(w.calls, c.calls) << c.name;
  }
}

TEST(ToggleMainWindow, TwiceFromFocusedHidesThenShows) {
  FakeLookup app;
  // No state is set here: the fake starts visible and focused, so the first toggle hides it and
  // the second finds it hidden.
  FakeWindow& w = app.add("main");
  ASSERT_TRUE(toggle_main_window(app));
  EXPECT_FALSE(w.visible);
  ASSERT_TRUE(toggle_main_window(app));
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.focused);
}

TEST(ToggleMainWindow, Failures) {
  {
    FakeLookup app;
    auto r = toggle_main_window(app);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Couldn't find main window");
    EXPECT_EQ(hide_main_window(app).error(), "Couldn't find main window");
    EXPECT_EQ(show_main_window(app).error(), "Couldn't find main window");
  }
  // The member fail names the call that reports an error. Each expected list ends with that call,
  // so nothing may be tried after it.
  struct Case {
    std::string fail;
    bool visible, focused;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"is_visible", true, true, {"is_visible"}},
      {"is_focused", true, true, {"is_visible", "is_focused"}},
      {"hide", true, true, {"is_visible", "is_focused", "hide"}},
      {"set_focus", true, false, {"is_visible", "is_focused", "set_focus"}},
      // A failed show is not followed by a focus attempt.
      {"show", false, false, {"is_visible", "is_visible", "show"}},
  };
  for (const Case& c : cases) {
    FakeLookup app;
    FakeWindow& w = app.add("main");
    w.visible = c.visible;
    w.focused = c.focused;
    w.fail = c.fail;
    auto r = toggle_main_window(app);
    ASSERT_FALSE(r) << c.fail;
    // The window's own error must come through the toggle unchanged, for example "hide failed"
    // when fail is "hide".
    EXPECT_EQ(r.error(), c.fail + " failed") << c.fail;
    EXPECT_EQ(w.calls, c.calls) << c.fail;
  }
}

TEST(OnMainWindowClose, CloseRequestHidesMainAndIsCancelled) {
  FakeLookup app;
  FakeWindow& w = app.add("main");
  WindowEvent close{WindowEventKind::CloseRequested};
  on_main_window_close(app, w, close);
  // The handler answers through the event itself: this flag tells the caller not to destroy the
  // window.
  EXPECT_TRUE(close.close_prevented);
  EXPECT_FALSE(w.visible);
}

TEST(OnMainWindowClose, OtherWindowsStayOpenAndOtherEventsAreIgnored) {
  FakeLookup app;
  FakeWindow& main = app.add("main");
  FakeWindow& other = app.add("other");
  WindowEvent close{WindowEventKind::CloseRequested};
  on_main_window_close(app, other, close);
  // The close of another window is cancelled too, but nothing is hidden: neither that window nor
  // "main".
  EXPECT_TRUE(close.close_prevented);
  EXPECT_TRUE(other.visible);
  EXPECT_TRUE(main.visible);
  WindowEvent focus{WindowEventKind::Focused};
  on_main_window_close(app, main, focus);
  EXPECT_FALSE(focus.close_prevented);
  // The list covers both events above, so it also shows that the close request of "other" never
  // reached "main".
  EXPECT_TRUE(main.calls.empty());
}

TEST(OnMainWindowClose, FailedHideKeepsWindowAndCancelsClose) {
  FakeLookup app;
  FakeWindow& w = app.add("main");
  w.fail = "hide";
  WindowEvent close{WindowEventKind::CloseRequested};
  on_main_window_close(app, w, close);
  // Cancelling must not depend on the hide succeeding; otherwise a failed hide would let the
  // window be closed for good.
  EXPECT_TRUE(close.close_prevented);
  EXPECT_TRUE(w.visible);
}

TEST(FocusExistingInstance, ShowsHiddenFocusesVisibleIgnoresFailures) {
  {
    FakeLookup app;
    FakeWindow& w = app.add("main");
    w.visible = false;
    w.focused = false;
    focus_existing_instance(app, {"/usr/bin/sundew-notes", "vovudoveriv://x"}, "/home");
    EXPECT_TRUE(w.visible);
    EXPECT_TRUE(w.focused);
  }
  {
    FakeLookup app;
    FakeWindow& w = app.add("main");
    w.focused = false;
    focus_existing_instance(app, {}, "");
    // A window that is already visible is only focused, with no call to show.
    EXPECT_EQ(w.calls, (std::vector<std::string>{"is_visible", "set_focus"}));
  }
  {
    FakeLookup app;
    FakeWindow& w = app.add("main");
    w.visible = false;
    w.fail = "show";
    focus_existing_instance(app, {}, "");
    // Unlike the toggle, which stops at a failed show, this path goes on to set_focus and returns
    // no error to its caller.
    EXPECT_EQ(w.calls, (std::vector<std::string>{"is_visible", "show", "set_focus"})) << "focus tried anyway";
  }
  {
    FakeLookup app;  // no window: nothing happens
    focus_existing_instance(app, {}, "");
  }
}

}  // namespace
}  // namespace sundew

namespace sundew {
namespace {

using namespace std::chrono_literals;

// Times relative to a press at 0 ms: when the focus arrived (or never), when the command asks, whether
// other input came between; whether the focus counts as the press's doing.
TEST(PressFocus, FocusThatCameWithThePressDoesNotCount) {
  struct Case {
    const char* name;
    std::optional<int> gained_ms;
    int asked_ms;
    bool other_input;
    bool came_with_press;
  };
  // The rows bracket the limits without fixing them: a gain 40 ms after the press counts and one
  // at 2000 ms doesn't; a question at 150 ms is in time and one at 5000 ms is too late.
  const Case cases[] = {
      {"focus just before the press (window manager first)", -20, 150, false, true},
      {"focus just after the press", 40, 150, false, true},
      {"focused long before the press", -5000, 150, false, false},
      {"never focused", std::nullopt, 150, false, false},
      {"asked long after the press", -20, 5000, false, false},
      {"keys pressed since", -20, 150, true, false},
      {"focus well after the press", 2000, 2100, false, false},
  };
  for (const Case& c : cases) {
    // An hour past the clock's epoch, so that even the gain at -5000 ms is a time after the epoch.
    const auto press = PressFocus::Clock::time_point{} + 1h;
    PressFocus f;
    // The gain is reported before the press even in rows where its time is later, such as +40 ms,
    // so the answer has to come from the times and not from the order of the calls.
    if (c.gained_ms) f.focus_changed(true, press + std::chrono::milliseconds(*c.gained_ms));
    f.pressed(press);
    if (c.other_input) f.other_input();
    EXPECT_EQ(f.came_with_press(press + std::chrono::milliseconds(c.asked_ms)), c.came_with_press) << c.name;
  }
}

TEST(PressFocus, WithoutAPressOrAfterTheFocusWentTheFocusIsTheWindowsOwn) {
  PressFocus f;
  const auto now = PressFocus::Clock::time_point{} + 1h;
  f.focus_changed(true, now);
  EXPECT_FALSE(f.came_with_press(now + 10ms)) << "no press yet";
  // The loss has to cancel the gain at 0 ms, which would otherwise lie just 30 ms before the press
  // at 30 ms.
  f.focus_changed(false, now + 20ms);
  f.pressed(now + 30ms);
  EXPECT_FALSE(f.came_with_press(now + 40ms)) << "the focus that came before went before the press";
  // This gain comes 30 ms after the press, and the question 70 ms after it, so the same press now
  // accounts for the focus.
  f.focus_changed(true, now + 60ms);
  EXPECT_TRUE(f.came_with_press(now + 100ms));
}

// The toggle asks the window's focus as it was before the press that led to it.
TEST(ToggleMainWindow, FocusGainedByThePressFocusesInsteadOfHiding) {
  FakeLookup app;
  FakeWindow& w = app.add("main");
  w.focused = true;
  // With this set, the fake records is_focused_before_press where the tests above see is_focused.
  // It outranks the current focus, which is true here and would have led to a hide.
  w.focused_before_press = false;
  ASSERT_TRUE(toggle_main_window(app));
  EXPECT_TRUE(w.visible);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"is_visible", "is_focused_before_press", "set_focus"}));
  w.focused_before_press = true;
  // Emptied so that the list below holds the second toggle's calls only.
  w.calls.clear();
  ASSERT_TRUE(toggle_main_window(app));
  EXPECT_FALSE(w.visible);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"is_visible", "is_focused_before_press", "hide"}));
}

}  // namespace
}  // namespace sundew
