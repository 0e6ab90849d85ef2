#pragma once
// Relaunching: the program starts again as a new process, after this one gives up being the running instance.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"

namespace sundew {

class App;

// Starts `executable` with `args` (the program path first) as a new process, without a shell: the
// arguments reach it unchanged. It inherits the environment and the working folder, but none of this
// process's descriptors beyond standard input, output and error, and it starts with every signal
// unblocked and at its default action. Answers the new process's id, or why it could not start.
Result<pid_t> spawn_program(const std::filesystem::path& executable, const std::vector<std::string>& args);

using Spawner = std::function<Result<pid_t>(const std::filesystem::path&, const std::vector<std::string>&)>;

// Gives up the single-instance hold first (so the new process does not take itself for a second launch
// and hand over to this one), then starts the program's start path with this process's arguments. When it
// cannot start, the hold is taken back and this process goes on as the running instance. This process
// still runs either way; ending it is the caller's part.
Result<pid_t> start_new_instance(App& app, const Spawner& spawn = spawn_program);

}  // namespace sundew
