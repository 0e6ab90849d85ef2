// Stands in for the program in relaunch tests: reports, as JSON in the file $SUNDEW_PROBE_REPORT, the
// arguments it got, whether the single-instance lock ($SUNDEW_PROBE_LOCK) was free and the socket
// ($SUNDEW_PROBE_SOCKET) answered when it started, the descriptors it inherited and its signal state.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool lock_free(const char* path) {
  const int fd = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

bool socket_answers(const char* path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

nlohmann::json inherited_fds() {
  nlohmann::json fds = nlohmann::json::array();
  DIR* dir = ::opendir("/proc/self/fd");
  for (dirent* e; dir && (e = ::readdir(dir));) {
    const int fd = std::atoi(e->d_name);
    if (e->d_name[0] != '.' && fd > 2 && fd != ::dirfd(dir)) fds.push_back(fd);
  }
  if (dir) ::closedir(dir);
  return fds;
}

}  // namespace

int main(int argc, char** argv) {
  nlohmann::json report;
  report["args"] = nlohmann::json::array();
  for (int i = 0; i < argc; ++i) report["args"].push_back(argv[i]);
  report["fds"] = inherited_fds();
  report["lock_free"] = lock_free(env("SUNDEW_PROBE_LOCK"));
  report["socket_answers"] = socket_answers(env("SUNDEW_PROBE_SOCKET"));
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  report["sigusr1_blocked"] = sigismember(&blocked, SIGUSR1) == 1;
  struct sigaction pipe {};
  sigaction(SIGPIPE, nullptr, &pipe);
  report["sigpipe_default"] = pipe.sa_handler == SIG_DFL;
  char cwd[4096] = {};
  report["cwd"] = ::getcwd(cwd, sizeof cwd) ? cwd : "";
  std::ofstream(env("SUNDEW_PROBE_REPORT")) << report.dump();
  return 0;
}
