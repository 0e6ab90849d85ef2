#pragma once
// The shell side of the command bridge: decodes one page message, checks the caller and the
// permission lists, and routes the command to the application handler or a plug-in.
#include <cstddef>
#include <string>
#include <string_view>

#include "app/plugin.h"

namespace sundew {

class App;
class Window;
struct PermissionLists;

// Largest page message the bridge accepts (bytes of JSON text).
inline constexpr size_t kMaxMessageBytes = 128u * 1024 * 1024;

// Whether an address belongs to the own origin ("app://localhost/...").
bool is_own_origin(std::string_view uri, std::string_view origin);

// Routing of one command, separated from the App so that it can be tested with fakes.
struct CommandRouter {
  const PermissionLists& permissions;
  std::string origin;
  // The application handler; returns whether it took the command.
  std::function<bool(std::string_view name, const Json& args, Reply& reply)> app_command;
  // The plug-in for a namespace, or nullptr.
  std::function<Plugin*(std::string_view name)> plugin;
  // Runs a plug-in command (the App passes itself to the plug-in).
  std::function<bool(Plugin&, CommandCall&)> run;
};

// Handles one message text {"cmd": string, "args": object} from a window's page.
void dispatch_message(const CommandRouter& router, Window& window, std::string_view message, Reply reply,
                      size_t max_bytes = kMaxMessageBytes);

// The router of the running application.
CommandRouter app_router(App& app);

// The JSON text of a reply carrying a result, as the page's bridge world reads it.
std::string reply_text(const Result<std::string>& result);

}  // namespace sundew
