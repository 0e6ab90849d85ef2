/*
 * Turns one page message into one command call and its answer. dispatch_message parses the text
 * and notes whether the page is of the own origin; a plain name then goes to the application
 * handler, a plug-in name through the permission check to its plug-in. Refusals, and exceptions
 * thrown while routing, become error replies.
 */
#include "app/commands.h"

#include <nlohmann/json.hpp>

#include "app/window.h"
#include "context/permissions.h"

namespace sundew {

bool is_own_origin(std::string_view uri, std::string_view origin) {
  return uri.size() > origin.size() && uri.starts_with(origin) && uri[origin.size()] == '/';
}

std::string reply_text(const Result<std::string>& result) {
  // The value is already JSON text and is pasted in unquoted; an empty one becomes null, as the
  // object would not parse otherwise.
  if (result.ok()) return R"({"ok":true,"value":)" + (result.value().empty() ? "null" : result.value()) + "}";
  // The replace handler swaps invalid UTF-8 in the error text for a substitute character, where
  // dump would throw by default.
  return Json{{"ok", false}, {"error", result.error()}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void dispatch_message(const CommandRouter& router, Window& window, std::string_view message, Reply reply,
                      size_t max_bytes) {
  if (message.size() > max_bytes) {
    reply(Error{"command payload too large: " + std::to_string(message.size()) + " bytes (limit " +
                std::to_string(max_bytes) + ")"});
    return;
  }
  Json msg = Json::parse(message, nullptr, false);
  if (msg.is_discarded() || !msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) {
    reply(Error{"invalid command message"});
    return;
  }
  const std::string cmd = msg["cmd"].get<std::string>();
  Json args = msg.contains("args") ? std::move(msg["args"]) : Json::object();
  if (args.is_null()) args = Json::object();
  const bool local = is_own_origin(window.current_uri(), router.origin);

  try {
    const auto ns = split_plugin_command(cmd);
    if (!ns) {
      // A prefixed name that did not split is refused here, so it never reaches the application
      // handler.
      if (cmd.starts_with("plugin:")) {
        reply(Error{"Command " + cmd + " not allowed by ACL"});
        return;
      }
      // Application commands are not in the permission lists, but never run for a page of
      // another origin.
      if (!local) {
        reply(Error{"Command " + cmd + " not allowed by ACL"});
        return;
      }
      if (!router.app_command || !router.app_command(cmd, args, reply)) reply(Error{"Command " + cmd + " not found"});
      return;
    }
    const AccessDecision access = check_command(router.permissions, cmd, window.label(), local);
    if (!access.allowed) {
      reply(Error{access.error});
      return;
    }
    Plugin* plugin = router.plugin ? router.plugin(ns->first) : nullptr;
    if (!plugin) {
      reply(Error{"plugin " + std::string(ns->first) + " not found"});
      return;
    }
    // The call refers to the local args, so a plug-in that answers later must copy what it needs.
    // It gets a copy of reply, which leaves this one usable for the errors below; returning false
    // must therefore mean that nothing was answered.
    CommandCall call{ns->second, args, access.command_scope, access.global_scope, &window, reply};
    if (!router.run(*plugin, call)) reply(Error{"Command " + cmd + " not found"});
  } catch (const Json::exception& e) {
    reply(Error{"invalid args for command " + cmd + ": " + e.what()});
  } catch (const std::exception& e) {
    reply(Error{"command " + cmd + " failed: " + e.what()});
  }
}

}  // namespace sundew
