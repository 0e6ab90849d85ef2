#pragma once
// The web engine back end (GTK + WebKitGTK): one web context with the own-origin scheme,
// automation, and the windows with their web views and command bridge.
#include <memory>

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

// Starts GTK and the web context for the application. Fails without a display.
Result<std::unique_ptr<Engine>> create_engine(App& app);

}  // namespace sundew
