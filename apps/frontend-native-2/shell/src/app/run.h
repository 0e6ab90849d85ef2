#pragma once
// Process entry: builds and runs the application; never returns.
#include <string>
#include <vector>

#include "app/app.h"

namespace sundew {

// Keeps the process arguments for run() (called by main before run).
void set_process_args(int argc, char** argv);

// Builds the application (plug-ins, hooks, context, windows) and runs the event loop.
[[noreturn]] void run();

// The setup hook: turns the native decorations of the window "main" off.
Result<void> setup_main_window(App& app);

// The page-command handler: takes "toggle_main_window" only.
bool dispatch_app_command(App& app, std::string_view name, const Json& args, Reply& reply);

// Writes a fatal start-up error and ends the process abnormally.
[[noreturn]] void fatal(std::string_view message);

}  // namespace sundew
