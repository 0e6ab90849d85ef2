/*
 * Brings the application up, runs the GTK loop and ends the process. run() registers plug-ins and
 * hooks, builds the context on a thread of its own and makes the App; then come the private
 * folders, the engine, plug-in initialisation and the windows, in that order. A start-up step that
 * fails ends the process with code 101, while a normal return from the loop goes through
 * App::exit, which shuts the plug-ins down first. set_process_args has to be called before run().
 */
#include "app/run.h"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/main_window.h"
#include "core/log.h"
#include "plugins/plugins.h"
#include "webview/engine.h"

namespace sundew {

namespace {

constexpr size_t kContextThreadStack = 8u * 1024 * 1024;
constexpr int kContextFailureExit = 101;
constexpr int kFatalExit = 101;

std::vector<std::string> g_args;

// Carries the outcome from the context thread to the waiting one: either context is set, or error
// says why not. It needs no lock, because it is read only after the join.
struct ContextJob {
  std::optional<AppContext> context;
  std::string error;
};

void* context_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  // An exception leaving a thread's start function would terminate the process at once, so its
  // text is handed over instead.
  try {
    job->context = build_context();
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown error";
  }
  return nullptr;
}

// Builds the context on a dedicated thread with an 8 MiB stack and waits for it.
AppContext build_context_on_thread() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  ContextJob job;
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal("unable to create thread with 8MiB stack");
  // The job lives on this function's stack, so the thread must have ended before the function goes
  // on.
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "failed to build the generated application context: %s\n", job.error.c_str());
    std::exit(kContextFailureExit);
  }
  return std::move(*job.context);
}

// Creates the configured windows, then runs the setup hook. This happens before the loop
// turns, so that an automation session, which needs the loop, always finds the main view.
void create_windows(App& app, Engine& engine) {
  for (const WindowConfig& config : app.context().windows) {
    auto window = engine.create_window(config);
    if (!window) fatal("Failed to build app: " + window.error());
    app.add_window(std::move(*window));
  }
  // The hook runs after the loop above because setup_main_window looks for "main" among the
  // windows just added.
  if (app.hooks().setup) {
    if (auto r = app.hooks().setup(app); !r) fatal(r.error());
  }
}

}  // namespace

// Copies the strings, so run() does not depend on argv.
void set_process_args(int argc, char** argv) { g_args.assign(argv, argv + argc); }

void fatal(std::string_view message) {
  // A string_view need not end in a null character, so its length is passed as the precision.
  std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
  std::fflush(stderr);
  // Ends the process without shutting plug-ins down or running destructors, so it also works
  // before an App exists.
  std::_Exit(kFatalExit);
}

Result<void> setup_main_window(App& app) {
  Window* main = app.find_window(kMainWindow);
  if (!main) return Error{"setup: no web-view window \"main\""};
  if (auto r = main->remove_decorations(); !r) return Error{"setup: overlay title bar failed: " + r.error()};
  return {};
}

bool dispatch_app_command(App& app, std::string_view name, const Json&, Reply& reply) {
  if (name != "toggle_main_window") return false;
  auto r = toggle_main_window(app);
  if (r) reply(std::string("null"));
  else reply(Error{r.error()});
  // True even when the toggle failed: the error has been answered, and false would make
  // dispatch_message send a second reply.
  return true;
}

void run() {
  init_logging();
  LaunchOptions launch;
  launch.args = g_args;
  // Starts at 1 to pass over the program path; other arguments are kept in launch.args without
  // being checked here.
  for (size_t i = 1; i < g_args.size(); ++i) {
    if (g_args[i] == "--automation") launch.automation = true;
  }

  // Plug-ins in registration order; single instance first, so a second launch ends before
  // any other plug-in starts.
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(make_single_instance_plugin(
      [](App& app, const std::vector<std::string>& args, const std::string& cwd) {
        focus_existing_instance(app, args, cwd);
      }));
  plugins.push_back(make_fs_plugin());
  plugins.push_back(make_updater_plugin());
  plugins.push_back(make_global_shortcut_plugin());
  plugins.push_back(make_opener_plugin());
  plugins.push_back(make_process_plugin());
  plugins.push_back(make_deep_link_plugin());
  plugins.push_back(make_store_plugin());
  plugins.push_back(make_http_plugin());
  plugins.push_back(make_os_plugin());
  plugins.push_back(make_auth_client_plugin());

  AppHooks hooks;
  hooks.setup = setup_main_window;
  hooks.invoke_handler = dispatch_app_command;
  hooks.window_event = [](App& app, Window& window, WindowEvent& event) { on_main_window_close(app, window, event); };

  AppContext context = build_context_on_thread();

  // The application lives until the process ends.
  auto* app = new App(std::move(context), std::move(plugins), std::move(hooks), std::move(launch));
  // Done before the engine and the plug-ins start, so that what they put into these folders lands
  // in private ones.
  if (auto r = app->prepare_private_folders(); !r) fatal("Failed to build app: " + r.error());
  auto engine = create_engine(*app);
  if (!engine) fatal("Failed to build app: " + engine.error());
  // Must come before initialize_plugins, which reaches only the plug-ins registered by then and
  // takes the core ones first.
  for (auto& core : make_core_plugins()) app->add_core_plugin(std::move(core));
  if (auto r = app->initialize_plugins(); !r) fatal("Failed to build app: " + r.error());

  create_windows(*app, **engine);
  engine->release();  // lives as long as the process
  gtk_main();
  // Reached once gtk_main returns, that is, after the main loop has been told to quit.
  app->exit(0);
}

}  // namespace sundew
