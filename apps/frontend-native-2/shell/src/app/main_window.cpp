/*
 * Decides what happens to the window "main" when it is toggled, closed or called forward by a
 * second launch, and whether a window's focus is owed to the latest press. The window is looked up
 * by label on each call; toggling, hiding and showing return an error when it is missing, while
 * the second launch passes over failures.
 */
#include "app/main_window.h"

#include "core/log.h"

namespace sundew {

namespace {
constexpr std::string_view kMissing = "Couldn't find main window";
}

Result<void> toggle_main_window(WindowLookup& app) {
  Window* w = app.find_window(kMainWindow);
  if (!w) return Error{std::string(kMissing)};
  auto visible = w->is_visible();
  if (!visible) return Error{visible.error()};
  if (!*visible) return show_main_window(app);
  // A press on "Focus App" of an unfocused window focuses it on the way: decide from before the press.
  auto focused = w->is_focused_before_press();
  if (!focused) return Error{focused.error()};
  if (*focused) return hide_main_window(app);
  return w->set_focus();
}

Result<void> hide_main_window(WindowLookup& app) {
  Window* w = app.find_window(kMainWindow);
  if (!w) return Error{std::string(kMissing)};
  return w->hide();
}

Result<void> show_main_window(WindowLookup& app) {
  Window* w = app.find_window(kMainWindow);
  if (!w) return Error{std::string(kMissing)};
  auto visible = w->is_visible();
  if (!visible) return Error{visible.error()};
  if (!*visible) {
    if (auto shown = w->show(); !shown) return shown;
  }
  return w->set_focus();
}

void on_main_window_close(WindowLookup& app, Window& window, WindowEvent& event) {
  if (event.kind != WindowEventKind::CloseRequested) return;
  event.prevent_close();
  if (window.label() != kMainWindow) return;
  if (auto hidden = hide_main_window(app); !hidden) log_error("Failed to hide window: " + hidden.error());
}

void focus_existing_instance(WindowLookup& app, const std::vector<std::string>& /*args*/,
                             const std::string& /*cwd*/) {
  Window* w = app.find_window(kMainWindow);
  if (!w) return;
  auto visible = w->is_visible();
  // A failed query counts as hidden, and the focus is requested even if showing failed.
  if (!visible || !*visible) (void)w->show();
  (void)w->set_focus();
}

void PressFocus::focus_changed(bool focused, Clock::time_point at) {
  // Losing the focus forgets the gain, so only an unbroken focus can be put down to a press.
  if (focused) gained_ = at;
  else gained_.reset();
}

void PressFocus::pressed(Clock::time_point at) { press_ = at; }

void PressFocus::other_input() { press_.reset(); }

bool PressFocus::came_with_press(Clock::time_point now) const {
  // With a press at 1000 ms and focus gained at 1300, the answer at 2000 is true; at 2600 it is
  // false, as 1600 exceeds kPressCounts. Focus gained at 400 lies outside 500 to 1500, so the
  // window had it before the press.
  if (!press_ || !gained_) return false;
  if (now - *press_ > kPressCounts) return false;
  return *gained_ >= *press_ - kSlack && *gained_ <= *press_ + kSlack;
}

}  // namespace sundew
