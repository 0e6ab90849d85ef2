#include <glib.h>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "core/log.h"
#include "plugins/plugins.h"
#include "plugins/process/relaunch.h"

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
    if (call.command == "restart") {
      // The new process runs on its own; this one ends as an orderly exit does.
      auto started = start_new_instance(app);
      if (started) app.exit(0);
      log_error("relaunch failed: " + started.error());
      call.reply(Error{started.error()});
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Plugin> make_process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace sundew
