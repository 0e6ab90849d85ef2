#pragma once
// Behaviour of the window "main": hide on close, toggle, show, and the second-launch focus.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/window.h"
#include "core/result.h"

namespace sundew {

inline constexpr std::string_view kMainWindow = "main";

// Hides a focused visible window, focuses a visible unfocused one, shows a hidden one.
Result<void> toggle_main_window(WindowLookup& app);

// Hides the window "main".
Result<void> hide_main_window(WindowLookup& app);

// Shows (when hidden) and focuses the window "main".
Result<void> show_main_window(WindowLookup& app);

// The window-event listener: every close request is cancelled; "main" is hidden instead.
void on_main_window_close(WindowLookup& app, Window& window, WindowEvent& event);

// Tells whether a window's focus came with the latest pointer press on it. On X11 the window manager
// focuses a window on the press that also reaches the page (click to focus), shortly before or after the
// page sees it; a command that the press led to (the "Focus App" button) must decide from the focus the
// window had before. A press counts for a short while only, and any other input ends it.
class PressFocus {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kSlack{500};       // focus gained this close to the press came with it
  static constexpr std::chrono::milliseconds kPressCounts{1500};  // how long after the press a command follows it

  void focus_changed(bool focused, Clock::time_point at);
  void pressed(Clock::time_point at);
  void other_input();
  // Whether, at `now`, the window's focus is the latest press's doing.
  bool came_with_press(Clock::time_point now) const;

 private:
  std::optional<Clock::time_point> gained_;
  std::optional<Clock::time_point> press_;
};

// The second-launch callback: brings "main" forward; the arguments are not used.
void focus_existing_instance(WindowLookup& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace sundew
