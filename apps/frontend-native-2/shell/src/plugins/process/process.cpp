#include <glib.h>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "plugins/plugins.h"

namespace sundew {

namespace {

// Ends or relaunches the process at the page's request.
class ProcessPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "process"; }

  bool invoke(App& app, CommandCall& call) override {
    if (call.command == "exit") {
      const int code = call.args.value("code", 0);
      app.exit(code);
    }
    if (call.command == "restart") app.restart();
    return false;
  }
};

}  // namespace

std::unique_ptr<Plugin> make_process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace sundew
