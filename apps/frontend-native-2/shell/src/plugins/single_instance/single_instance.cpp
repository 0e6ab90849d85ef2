#include "plugins/single_instance/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>

#include "app/app.h"
#include "core/log.h"
#include "core/private_dir.h"
#include "plugins/single_instance/handover.h"

namespace sundew {

namespace {

constexpr size_t kMaxPayload = 1u << 20;
constexpr int kIoTimeoutMs = 3000;
// A hand-over that has not arrived whole by then is dropped; so are connections past the count.
constexpr guint kHandoverDeadlineMs = 3000;
constexpr size_t kMaxPendingHandovers = 16;

Result<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return Error{"socket path too long: " + path};
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

bool wait_fd(int fd, short events) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, kIoTimeoutMs) == 1 && (p.revents & events);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    if (!wait_fd(fd, POLLOUT)) return false;
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(size_t(n));
  }
  return true;
}

// Sends the hand-over to the running instance; true when it answered 1.
bool hand_over(const std::string& socket_path, const std::string& payload) {
  auto addr = socket_address(socket_path);
  if (!addr) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof(sockaddr_un)) == 0 &&
            write_all(fd, payload);
  char answer = 0;
  ok = ok && wait_fd(fd, POLLIN) && ::recv(fd, &answer, 1, 0) == 1 && answer == 1;
  ::close(fd);
  return ok;
}

std::string current_dir() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}

class SingleInstancePlugin final : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondLaunchCallback callback) : callback_(std::move(callback)) {}

  std::string_view name() const override { return "single-instance"; }

  Result<void> initialize(App& app) override {
    app_ = &app;
    auto dir = single_instance_dir(app.data_dir());
    if (!dir) return Error{dir.error()};
    lock_path_ = *dir + "/" + lock_name(app.context().identifier);
    socket_path_ = *dir + "/" + socket_name(app.context().identifier);
    lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd_ < 0) return Error{"cannot open " + lock_path_ + ": " + std::strerror(errno)};
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return listen_for_launches();

    ::close(lock_fd_);
    lock_fd_ = -1;
    if (hand_over(socket_path_, encode_handover(current_dir(), app.launch().args))) {
      log_info("handed over to the running instance");
      app.exit(0);
    }
    // Lock held but nobody answers: start as a full second instance.
    log_info("single-instance lock is held but the running instance did not answer; starting anyway");
    return {};
  }

  void shutdown(App&) override { release(); }

  void release_instance(App&) override {
    released_ = lock_fd_ >= 0;
    release();
  }

  void reclaim_instance(App&) override {
    if (!released_) return;
    released_ = false;
    lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd_ >= 0 && ::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) {
      if (auto r = listen_for_launches(); !r) log_error("single instance: " + r.error());
      return;
    }
    // A launch took the lock while it was free: that process is the running instance now.
    log_error("single instance: the lock was taken by another launch; going on without it");
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
  }

 private:
  void release() {
    while (!pending_.empty()) drop(pending_.front());
    if (watch_) g_source_remove(watch_);
    watch_ = 0;
    if (listen_fd_ >= 0) {
      ::close(listen_fd_);
      ::unlink(socket_path_.c_str());
      listen_fd_ = -1;
    }
    if (lock_fd_ >= 0) {
      ::flock(lock_fd_, LOCK_UN);
      ::close(lock_fd_);
      lock_fd_ = -1;
    }
  }

  Result<void> listen_for_launches() {
    auto addr = socket_address(socket_path_);
    if (!addr) return Error{addr.error()};
    ::unlink(socket_path_.c_str());  // left by a process that ended without cleaning up
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd_ < 0) return Error{std::string("socket: ") + std::strerror(errno)};
    const mode_t old = ::umask(0077);
    const int bound = ::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&*addr), sizeof(sockaddr_un));
    ::umask(old);
    if (bound != 0 || ::listen(listen_fd_, 8) != 0) {
      return Error{"cannot listen on " + socket_path_ + ": " + std::strerror(errno)};
    }
    watch_ = g_unix_fd_add(listen_fd_, G_IO_IN, on_connection, this);
    return {};
  }

  // One connection whose hand-over is still arriving. It is read from the main loop as bytes come,
  // never waited for, so a client that connects and sends nothing cannot hold up the window.
  struct Pending {
    SingleInstancePlugin* owner;
    int fd;
    std::string payload;
    guint watch = 0, deadline = 0;
  };

  static gboolean on_connection(gint, GIOCondition, gpointer self) {
    static_cast<SingleInstancePlugin*>(self)->accept_one();
    return G_SOURCE_CONTINUE;
  }

  void accept_one() {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    // Only a process of the same user may hand over.
    ucred peer{};
    socklen_t len = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::getuid()) {
      log_error("single instance: refused a hand-over from another user");
      ::close(fd);
      return;
    }
    if (pending_.size() >= kMaxPendingHandovers) {
      log_error("single instance: too many hand-overs at once; dropped one");
      ::close(fd);
      return;
    }
    Pending& p = pending_.emplace_back(Pending{this, fd, {}, 0, 0});
    p.watch = g_unix_fd_add(fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, &p);
    p.deadline = g_timeout_add(kHandoverDeadlineMs, on_deadline, &p);
  }

  static gboolean on_readable(gint, GIOCondition, gpointer data) {
    auto& p = *static_cast<Pending*>(data);
    char buf[4096];
    for (;;) {
      const ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
      if (n <= 0 || p.payload.size() + size_t(n) > kMaxPayload) break;  // ended, failed or too large
      p.payload.append(buf, size_t(n));
      if (p.payload.find('\0') != std::string::npos) {
        p.owner->complete(p);
        return G_SOURCE_REMOVE;
      }
    }
    p.watch = 0;
    p.owner->drop(p);
    return G_SOURCE_REMOVE;
  }

  static gboolean on_deadline(gpointer data) {
    auto& p = *static_cast<Pending*>(data);
    log_error("single instance: a hand-over did not arrive in time");
    p.deadline = 0;
    p.owner->drop(p);
    return G_SOURCE_REMOVE;
  }

  void complete(Pending& p) {
    // The one-byte answer fits into an empty socket buffer: it is sent without waiting.
    ::send(p.fd, "\1", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    const Handover h = decode_handover(p.payload);
    p.watch = 0;
    drop(p);
    if (callback_) callback_(*app_, h.args, h.cwd);
  }

  void drop(Pending& p) {
    if (p.watch) g_source_remove(p.watch);
    if (p.deadline) g_source_remove(p.deadline);
    ::close(p.fd);
    pending_.remove_if([&](const Pending& q) { return &q == &p; });
  }

  SecondLaunchCallback callback_;
  App* app_ = nullptr;
  std::string lock_path_, socket_path_;
  int lock_fd_ = -1, listen_fd_ = -1;
  guint watch_ = 0;
  std::list<Pending> pending_;  // a list: each source holds its entry's address
  bool released_ = false;  // given up for a relaunch that may yet fail
};

}  // namespace

Result<std::string> single_instance_dir(const std::filesystem::path& data_dir) {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) return std::string(run);
  // Not a shared folder such as /tmp: another user could create it first and keep this one from starting.
  if (auto r = ensure_private_dir(data_dir); !r) return Error{r.error()};
  return data_dir.string();
}

std::unique_ptr<Plugin> make_single_instance_plugin(SecondLaunchCallback callback) {
  return std::make_unique<SingleInstancePlugin>(std::move(callback));
}

}  // namespace sundew
