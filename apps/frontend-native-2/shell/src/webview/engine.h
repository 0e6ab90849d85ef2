#pragma once
// The web engine back end (GTK + WebKitGTK): one web context with the own-origin scheme,
// automation, and the windows with their web views and command bridge.
#include <memory>
#include <string_view>

#include "app/window.h"
#include "core/result.h"

namespace sundew {

class App;
struct WindowConfig;

// Opaque engine state; lives for the whole process.
class Engine {
 public:
  virtual ~Engine() = default;
  // Creates a configured window with its web view and starts loading its page.
  virtual Result<std::unique_ptr<Window>> create_window(const WindowConfig& config) = 0;
};

// The web view's settings that depend on how the program was started.
struct ViewSettings {
  // The inspector: "dev" builds only.
  bool developer_extras = false;
  // The page's console written to standard output: only when driven by WebDriver (--automation),
  // where a test reads it (the driver offers no console log); a program a person starts writes
  // nothing of the page to its output.
  bool console_to_stdout = false;
};

ViewSettings view_settings_for(bool automation, std::string_view environment);

// Starts GTK and the web context for the application. Fails without a display.
Result<std::unique_ptr<Engine>> create_engine(App& app);

}  // namespace sundew
