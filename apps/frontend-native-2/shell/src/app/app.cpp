/*
 * Holds the application's state and fans calls out to its plug-ins and windows. Start-up and the
 * page scripts walk the core plug-ins before the user ones, front to back, while shutdown and the
 * hand-over before a relaunch walk both lists backwards. A page command comes in through
 * app_router, whose callbacks lead to the application's hook or to a plug-in found by name.
 * Input/output tasks go to the worker pool, and their replies are called from there.
 */
#include "app/app.h"

#include <glib.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "app/commands.h"
#include "core/log.h"
#include "core/private_dir.h"
#include "plugins/fs/fs_scope.h"

#include <nlohmann/json.hpp>

namespace sundew {

namespace {
constexpr size_t kWorkerThreads = 4;

// The pool's tasks (served files, HTTP responses with their TLS set-up) free megabytes at a time, which the
// allocator keeps in each worker's own arena; once the pool is out of work, the free pages go back to the system.
void give_back_free_memory() { malloc_trim(0); }
}

App::App(AppContext context, std::vector<std::unique_ptr<Plugin>> plugins, AppHooks hooks, LaunchOptions launch)
    : context_(std::move(context)),
      plugins_(std::move(plugins)),
      hooks_(std::move(hooks)),
      launch_(std::move(launch)),
      workers_(kWorkerThreads, give_back_free_memory) {
  // Read now: once an update is renamed over the executable, /proc/self/exe names the old, deleted
  // file, and starting it would start the old version again.
  if (launch_.executable.empty()) {
    // With the error code passed in, a failed read does not throw; the path of the link itself is
    // used instead.
    std::error_code ec;
    launch_.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) launch_.executable = "/proc/self/exe";
  }
  UserFolders& f = launch_.folders;
  if (f.data.empty()) f.data = std::filesystem::path(g_get_user_data_dir()) / context_.identifier;
  if (f.cache.empty()) f.cache = std::filesystem::path(g_get_user_cache_dir()) / context_.identifier;
  if (f.downloads.empty()) f.downloads = user_downloads_dir();
}

App::~App() = default;

// The window stays owned by windows_, which only grows, so the pointer is good for as long as the
// App exists.
Window* App::find_window(std::string_view label) {
  for (auto& w : windows_) {
    if (w->label() == label) return w.get();
  }
  return nullptr;
}

void App::add_window(std::unique_ptr<Window> window) { windows_.push_back(std::move(window)); }

Plugin* App::find_plugin(std::string_view name) {
  // Core plug-ins are searched first, so one of them wins over a user plug-in of the same name.
  for (auto* list : {&core_plugins_, &plugins_}) {
    for (auto& p : *list) {
      if (p->name() == name) return p.get();
    }
  }
  return nullptr;
}

void App::add_core_plugin(std::unique_ptr<Plugin> plugin) { core_plugins_.push_back(std::move(plugin)); }

Result<void> App::initialize_plugins() {
  for (auto* list : {&core_plugins_, &plugins_}) {
    for (auto& p : *list) {
      // Plug-ins initialised before the failing one are not shut down here; run() ends the process
      // on this error.
      if (auto r = p->initialize(*this); !r) return r;
    }
  }
  return {};
}

void App::run_io(Reply reply, std::function<Result<void>()> task) {
  // Reply and task are moved into the job because run_io returns without waiting for it.
  workers_.submit([reply = std::move(reply), task = std::move(task)] {
    auto r = task();
    if (r) reply(std::string("null"));
    else reply(Error{r.error()});
  });
}

std::vector<std::string> App::plugin_page_scripts() const {
  std::vector<std::string> out;
  for (auto* list : {&core_plugins_, &plugins_}) {
    for (auto& p : *list) {
      if (std::string s = p->page_script(*this); !s.empty()) out.push_back(std::move(s));
    }
  }
  return out;
}

void App::emit(std::string_view event, std::string_view payload_json) {
  for (auto& w : windows_) w->deliver_event(event, payload_json);
}

Result<void> App::prepare_private_folders() const {
  // Each parent comes before its "webview" folder, so it is already private when the child is
  // dealt with.
  for (const std::filesystem::path& dir : {data_dir(), data_dir() / "webview", cache_dir(), cache_dir() / "webview"}) {
    if (auto r = ensure_private_dir(dir); !r) return r;
  }
  return {};
}

void App::page_unloaded(Window& window) {
  for (auto* list : {&core_plugins_, &plugins_}) {
    for (auto& plugin : *list) plugin->page_unloaded(*this, window);
  }
}

void App::shutdown_plugins() {
  // The exact reverse of initialize_plugins: a plug-in is shut down before those that were
  // initialised ahead of it.
  for (auto* list : {&plugins_, &core_plugins_}) {
    for (auto it = list->rbegin(); it != list->rend(); ++it) (*it)->shutdown(*this);
  }
}

void App::exit(int code) {
  shutdown_plugins();
  // _Exit runs no static destructors or atexit handlers and flushes no stdio buffers, so buffered
  // output has to be written out here.
  std::fflush(nullptr);
  std::_Exit(code);
}

void App::release_instance() {
  for (auto* list : {&plugins_, &core_plugins_}) {
    for (auto it = list->rbegin(); it != list->rend(); ++it) (*it)->release_instance(*this);
  }
}

void App::reclaim_instance() {
  for (auto* list : {&core_plugins_, &plugins_}) {
    for (auto& p : *list) p->reclaim_instance(*this);
  }
}

CommandRouter app_router(App& app) {
  // The router refers to the App's permission lists, and its callbacks capture the App by
  // reference, so it must not outlive the App.
  CommandRouter r{*app.context().permissions, app.context().origin, {}, {}, {}};
  r.app_command = [&app](std::string_view name, const Json& args, Reply& reply) {
    // Without a hook this answers false, which dispatch_message reports as "not found".
    return app.hooks().invoke_handler && app.hooks().invoke_handler(app, name, args, reply);
  };
  r.plugin = [&app](std::string_view name) { return app.find_plugin(name); };
  r.run = [&app](Plugin& p, CommandCall& call) { return p.invoke(app, call); };
  return r;
}

}  // namespace sundew
