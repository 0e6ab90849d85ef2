#pragma once
// The application handle: context, windows, plug-ins, hooks, workers and the process exits.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/plugin.h"
#include "app/window.h"
#include "context/context.h"
#include "core/worker_pool.h"

namespace sundew {

class App;

// The three hooks of the application.
struct AppHooks {
  // Called once the configured windows exist; a failure ends start-up.
  std::function<Result<void>(App&)> setup;
  // Asked first for every application command; answers whether it took the command.
  std::function<bool(App&, std::string_view name, const Json& args, Reply& reply)> invoke_handler;
  // Called for every event of every window.
  std::function<void(App&, Window&, WindowEvent&)> window_event;
};

// Where the program keeps its files and where the page's downloads go. Read from GLib once, when
// the application is made; a field given beforehand (a test's own folders) is kept.
struct UserFolders {
  std::filesystem::path data;       // $XDG_DATA_HOME/<identifier>
  std::filesystem::path cache;      // $XDG_CACHE_HOME/<identifier>
  std::filesystem::path downloads;  // the user's Downloads folder
};

// Process-wide options taken from the command line.
struct LaunchOptions {
  std::vector<std::string> args;  // the program path first
  bool automation = false;
  // The file this process started from, where an installed update lands; empty: read at start.
  std::filesystem::path executable;
  UserFolders folders;
};

class App final : public WindowLookup {
 public:
  App(AppContext context, std::vector<std::unique_ptr<Plugin>> plugins, AppHooks hooks, LaunchOptions launch);
  ~App() override;

  const AppContext& context() const { return context_; }
  const AppHooks& hooks() const { return hooks_; }
  const LaunchOptions& launch() const { return launch_; }

  Window* find_window(std::string_view label) override;
  void add_window(std::unique_ptr<Window> window);

  // The plug-in of a namespace, or nullptr.
  Plugin* find_plugin(std::string_view name);
  // Adds a core plug-in (registered by the framework itself, ahead of the user plug-ins).
  void add_core_plugin(std::unique_ptr<Plugin> plugin);
  // Initialises the registered plug-ins in order; the first failure stops.
  Result<void> initialize_plugins();

  WorkerPool& workers() { return workers_; }

  // Runs an input/output task on a worker and answers the page with null or its error.
  void run_io(Reply reply, std::function<Result<void>()> task);

  // The plug-ins' page scripts, in registration order.
  std::vector<std::string> plugin_page_scripts() const;

  // Tells every plug-in that a window's page goes away, before the next page runs.
  void page_unloaded(Window& window);

  // Sends an event to the pages of every window.
  void emit(std::string_view event, std::string_view payload_json);

  // The application's data folder: $XDG_DATA_HOME/<identifier>.
  const std::filesystem::path& data_dir() const { return launch_.folders.data; }
  // The application's cache folder: $XDG_CACHE_HOME/<identifier>.
  const std::filesystem::path& cache_dir() const { return launch_.folders.cache; }
  // The user's Downloads folder, the file-system scope's base.
  const std::filesystem::path& downloads_dir() const { return launch_.folders.downloads; }
  // Makes the data and cache folders (and the web view's folders in them) private to the user:
  // created 0700, or tightened to 0700 when an earlier run left them open.
  Result<void> prepare_private_folders() const;

  // Orderly exit: plug-ins release what they hold, then the process ends.
  [[noreturn]] void exit(int code);
  // Around a relaunch: the plug-ins give up what marks this process as the running instance, and
  // take it back when the new process could not start.
  void release_instance();
  void reclaim_instance();

 private:
  void shutdown_plugins();
  AppContext context_;
  std::vector<std::unique_ptr<Plugin>> core_plugins_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  AppHooks hooks_;
  LaunchOptions launch_;
  std::vector<std::unique_ptr<Window>> windows_;
  WorkerPool workers_;
};

}  // namespace sundew
