#pragma once
// The plug-in surface: a named namespace that initialises in registration order and answers
// its page commands.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/result.h"

namespace sundew {

class App;
class Window;
struct Scope;
using Json = nlohmann::json;

// Answers a page command: the value as JSON text, or an error string. Call exactly once, from
// any thread; the answer reaches the page on the main thread.
using Reply = std::function<void(Result<std::string>)>;

// One page command addressed to a plug-in.
struct CommandCall {
  std::string_view command;  // the name after "plugin:<namespace>|"
  const Json& args;
  const Scope* command_scope = nullptr;
  const Scope* global_scope = nullptr;
  Window* window = nullptr;  // the calling window
  Reply reply;
};

// A plug-in of the shell.
class Plugin {
 public:
  virtual ~Plugin() = default;
  // The command namespace ("fs", "http", ...).
  virtual std::string_view name() const = 0;
  // Runs once, in registration order, before any window exists.
  virtual Result<void> initialize(App&) { return {}; }
  // Runs on an orderly exit, in reverse order.
  virtual void shutdown(App&) {}
  // Before a relaunch: gives up what would make the new process take itself for a second launch.
  virtual void release_instance(App&) {}
  // After a relaunch that could not start: takes it back.
  virtual void reclaim_instance(App&) {}
  // A window's page goes away (a reload or another load starts): frees what that page made.
  virtual void page_unloaded(App&, Window&) {}
  // Takes a command; false when the plug-in has no such command.
  virtual bool invoke(App&, CommandCall&) { return false; }
  // A script added to every page of the own origin after the context's scripts (or empty).
  virtual std::string page_script(const App&) const { return {}; }
};

}  // namespace sundew
