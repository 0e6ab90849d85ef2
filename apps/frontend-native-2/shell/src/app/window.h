#pragma once
// The window surface the shell logic works on; the GTK back end lives in webview/.
#include <string>
#include <string_view>

#include "app/window_geometry.h"
#include "core/result.h"

namespace sundew {

// What a window reports to the window-event listener.
enum class WindowEventKind { CloseRequested, Focused, Blurred, Other };

// One window event; a close request can be cancelled.
struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Other;
  bool close_prevented = false;
  void prevent_close() { close_prevented = true; }
};

// A web-view window of the framework.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_focused() = 0;
  // Whether the window had the focus before the pointer press that led to the current command: the
  // press that reaches the page may itself have focused the window (click to focus). Without such a
  // press, the focus now.
  virtual Result<bool> is_focused_before_press() { return is_focused(); }
  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<void> set_focus() = 0;
  // Turns the native title bar and frame off (the page draws its own).
  virtual Result<void> remove_decorations() = 0;
  virtual Result<void> minimize() = 0;
  virtual Result<void> maximize() = 0;
  virtual Result<void> toggle_maximize() = 0;
  virtual Result<bool> is_maximized() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Result<bool> is_decorated() = 0;
  virtual Result<bool> is_resizable() = 0;
  virtual Result<bool> is_always_on_top() = 0;
  // Whether the window offers a close (its frame's close button; closing is then hiding).
  virtual Result<bool> is_closable() = 0;
  // Whether it takes input.
  virtual Result<bool> is_enabled() = 0;
  // Moves the window (its frame's top-left corner) to a point of the screen, logical pixels.
  virtual Result<void> set_position(LogicalPoint at) = 0;
  // Gives the client area a size, logical pixels.
  virtual Result<void> set_size(LogicalSize size) = 0;
  virtual Result<WindowGeometry> geometry() = 0;
  virtual Result<void> start_dragging() = 0;
  virtual Result<void> center() = 0;
  virtual Result<void> close() = 0;
  virtual std::string title() const = 0;
  // Opens or closes the web inspector of the window's web view.
  virtual Result<void> toggle_devtools() = 0;
  // The address the window's web view shows now.
  virtual std::string current_uri() const = 0;
  // Delivers an event (JSON payload text) to the page's listeners.
  virtual void deliver_event(std::string_view event, std::string_view payload_json) = 0;
};

// Finds windows by label; each call looks the window up afresh.
class WindowLookup {
 public:
  virtual ~WindowLookup() = default;
  virtual Window* find_window(std::string_view label) = 0;
};

}  // namespace sundew
