#pragma once
// Behaviour of the window "main": hide on close, toggle, show, and the second-launch focus.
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

// The second-launch callback: brings "main" forward; the arguments are not used.
void focus_existing_instance(WindowLookup& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace sundew
