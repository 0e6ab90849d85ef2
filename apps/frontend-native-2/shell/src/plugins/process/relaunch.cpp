#include "plugins/process/relaunch.h"

#include <signal.h>
#include <spawn.h>

#include <cstring>

#include "app/app.h"

extern char** environ;

namespace sundew {

Result<pid_t> spawn_program(const std::filesystem::path& executable, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = executable.string();
  if (args.empty()) argv.push_back(program.data());
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Descriptors opened without close-on-exec (by the toolkit or the web engine) would otherwise keep
  // sockets of this process alive in the new one.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addclosefrom_np(&files, 3);

  // The main loop's threads may block or ignore signals; the new process starts as a fresh program would.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &files, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return Error{"cannot start " + program + ": " + std::strerror(rc)};
  return pid;
}

Result<pid_t> start_new_instance(App& app, const Spawner& spawn) {
  app.release_instance();
  auto started = spawn(app.launch().executable, app.launch().args);
  if (!started) app.reclaim_instance();
  return started;
}

}  // namespace sundew
