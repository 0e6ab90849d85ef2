// Single instance through a real lock file and socket: a second process hands over and
// exits 0; with the lock held and nobody listening it starts as a full instance. A relaunch gives
// the lock up before the new process starts, and takes it back when that process cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "app/app.h"
#include "plugins/process/relaunch.h"
#include "plugins/single_instance/single_instance.h"
#include "probe_report.h"
#include "web_fixture.h"

namespace sundew {
namespace {

struct Seen {
  bool called = false;
  std::vector<std::string> args;
  std::string cwd;
};

std::unique_ptr<App> make_app(Seen* seen, std::vector<std::string> args, std::filesystem::path executable = {}) {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(make_single_instance_plugin([seen](App&, const std::vector<std::string>& a, const std::string& cwd) {
    if (!seen) return;
    seen->called = true;
    seen->args = a;
    seen->cwd = cwd;
  }));
  LaunchOptions launch;
  launch.args = std::move(args);
  launch.executable = std::move(executable);
  return std::make_unique<App>(build_context(), std::move(plugins), AppHooks{}, std::move(launch));
}

// Runs a second instance in a child process; its exit code, or 100 + n when it went on starting.
pid_t start_second(const std::filesystem::path& cwd) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(90);
    auto app = make_app(nullptr, {"/usr/bin/sundew-notes", "vovudoveriv://open", "a|b"});
    auto r = app->initialize_plugins();  // exits 0 here when it hands over
    _exit(r ? 100 : 101);
  }
  return child;
}

int wait_child(pid_t child, Seen* seen) {
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) g_main_context_iteration(nullptr, FALSE);
  // Let the first instance read what arrived before the child ended.
  for (int i = 0; i < 100 && seen && !seen->called; ++i) g_main_context_iteration(nullptr, FALSE);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstance, SecondLaunchHandsOverAndExitsZero) {
  testing::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  Seen seen;
  auto first = make_app(&seen, {"/usr/bin/sundew-notes"});
  ASSERT_TRUE(first->initialize_plugins());
  EXPECT_TRUE(std::filesystem::exists(runtime.path() / "app.sundew.notes-sim"));
  EXPECT_TRUE(std::filesystem::exists(runtime.path() / "app.sundew.notes-sic"));
  const pid_t child = start_second(runtime.path());
  EXPECT_EQ(wait_child(child, &seen), 0);
  ASSERT_TRUE(seen.called);
  EXPECT_EQ(seen.cwd, runtime.path().string());
  // The payload splits at every "|", so an argument holding one arrives as two pieces.
  EXPECT_EQ(seen.args, (std::vector<std::string>{"/usr/bin/sundew-notes", "vovudoveriv://open", "a", "b"}));
  first->find_plugin("single-instance")->shutdown(*first);
  EXPECT_FALSE(std::filesystem::exists(runtime.path() / "app.sundew.notes-sic"));
}

TEST(SingleInstance, LockHeldWithoutListenerStartsAFullInstance) {
  testing::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  const std::string lock = (runtime.path() / "app.sundew.notes-sim").string();
  const int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const pid_t child = start_second(runtime.path());
  EXPECT_EQ(wait_child(child, nullptr), 100);
  close(fd);
}

TEST(SingleInstance, WithoutRuntimeDirTheLockLivesInThePrivateDataFolder) {
  unsetenv("XDG_RUNTIME_DIR");
  testing::TempDir home;
  const auto data = home.path() / "share" / "app.sundew.notes";
  auto dir = single_instance_dir(data);
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(*dir, data.string());
  struct stat st {};
  ASSERT_EQ(stat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  chmod(dir->c_str(), 0755);  // left open by an older run: made private again
  ASSERT_TRUE(single_instance_dir(data));
  ASSERT_EQ(stat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Another local user made the old shared fallback folder first; this user's program still starts,
// and a second launch still hands over to it.
TEST(SingleInstance, AForeignFolderInTmpDoesNotStopTheStart) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string squatted = "/tmp/app.sundew.notes-" + std::to_string(getuid());
  const bool made = mkdir(squatted.c_str(), 0777) == 0;
  if (made) {
    chmod(squatted.c_str(), 0777);
    if (getuid() == 0) {
      ASSERT_EQ(chown(squatted.c_str(), 65534, 65534), 0);  // nobody's
    }
  }
  testing::TempDir home;
  Seen seen;
  auto with_data = [&](Seen* s) {
    LaunchOptions launch;
    launch.args = {"/usr/bin/sundew-notes"};
    launch.folders.data = home.path() / "data" / "app.sundew.notes";
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(make_single_instance_plugin([s](App&, const std::vector<std::string>& a, const std::string&) {
      if (s) {
        s->called = true;
        s->args = a;
      }
    }));
    return std::make_unique<App>(build_context(), std::move(plugins), AppHooks{}, std::move(launch));
  };
  auto first = with_data(&seen);
  auto started = first->initialize_plugins();
  ASSERT_TRUE(started) << started.error();
  EXPECT_TRUE(std::filesystem::exists(home.path() / "data" / "app.sundew.notes" / "app.sundew.notes-sim"));
  const pid_t child = fork();
  if (child == 0) {
    auto second = with_data(nullptr);
    auto r = second->initialize_plugins();
    _exit(r ? 100 : 101);
  }
  EXPECT_EQ(wait_child(child, &seen), 0);
  EXPECT_TRUE(seen.called);
  first->find_plugin("single-instance")->shutdown(*first);
  if (made) rmdir(squatted.c_str());
}

// A client that connects and sends nothing (or too much) holds nothing up: the main loop goes on
// at once, a real hand-over behind it is taken, and the stalled one is dropped at its deadline.
TEST(SingleInstance, AStalledClientDoesNotHoldUpTheMainLoop) {
  testing::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  Seen seen;
  auto first = make_app(&seen, {"/usr/bin/sundew-notes"});
  ASSERT_TRUE(first->initialize_plugins());
  const auto connect_client = [&] {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = (runtime.path() / "app.sundew.notes-sic").string();
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  };
  const int stalled = connect_client();
  const int flood = connect_client();
  const std::string chunk(64 * 1024, 'x');  // no NUL: past the bound it is dropped
  for (int i = 0; i < 20; ++i) send(flood, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);

  // An idle task queued behind the connections runs without waiting for them.
  bool idle_ran = false;
  g_idle_add([](gpointer flag) { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; }, &idle_ran);
  const auto before = std::chrono::steady_clock::now();
  while (!idle_ran) g_main_context_iteration(nullptr, TRUE);
  const auto waited = std::chrono::steady_clock::now() - before;
  EXPECT_LT(waited, std::chrono::milliseconds(1000)) << "the main loop waited for a stalled client";

  EXPECT_EQ(wait_child(start_second(runtime.path()), &seen), 0);
  EXPECT_TRUE(seen.called) << "the hand-over behind the stalled client";

  // Past the deadline both connections are closed by the first instance.
  for (int fd : {stalled, flood}) {
    pollfd p{fd, POLLIN, 0};
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      g_main_context_iteration(nullptr, FALSE);
      char c;
      closed = poll(&p, 1, 10) == 1 && recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
    }
    EXPECT_TRUE(closed) << "a connection that never completes is dropped";
    close(fd);
  }
  first->find_plugin("single-instance")->shutdown(*first);
}

class Relaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    setenv("SUNDEW_PROBE_REPORT", report_.c_str(), 1);
    setenv("SUNDEW_PROBE_LOCK", (runtime_.path() / "app.sundew.notes-sim").c_str(), 1);
    setenv("SUNDEW_PROBE_SOCKET", (runtime_.path() / "app.sundew.notes-sic").c_str(), 1);
  }
  testing::TempDir runtime_;
  std::filesystem::path report_ = runtime_.path() / "report.json";
  const std::vector<std::string> args_ = {"/opt/sundew/sundew-notes", "--automation", "two words"};
};

TEST_F(Relaunch, TheNewProcessFindsTheLockFreeAndGetsTheSameArguments) {
  Seen seen;
  auto first = make_app(&seen, args_, testing::kProbe);
  ASSERT_TRUE(first->initialize_plugins());
  auto pid = start_new_instance(*first);
  ASSERT_TRUE(pid) << pid.error();
  EXPECT_NE(*pid, getpid());
  // The probe looks while this process still runs: it must not take itself for a second launch.
  ASSERT_EQ(testing::wait_probe(*pid), 0);
  const auto report = testing::probe_report(report_);
  EXPECT_TRUE(report["lock_free"]);
  EXPECT_FALSE(report["socket_answers"]);
  EXPECT_EQ(report["args"].get<std::vector<std::string>>(), args_);
  EXPECT_FALSE(seen.called);
}

TEST_F(Relaunch, TheLockAndSocketAreGivenUpBeforeTheNewProcessStarts) {
  auto first = make_app(nullptr, args_, "/opt/sundew/sundew-notes");
  ASSERT_TRUE(first->initialize_plugins());
  const auto lock = runtime_.path() / "app.sundew.notes-sim";
  const auto socket = runtime_.path() / "app.sundew.notes-sic";
  bool lock_free = false, socket_gone = false;
  std::filesystem::path started;
  auto pid = start_new_instance(*first, [&](const std::filesystem::path& exe, const std::vector<std::string>&) -> Result<pid_t> {
    // flock conflicts between two opens of the file even within one process.
    const int fd = open(lock.c_str(), O_RDWR);
    lock_free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    socket_gone = !std::filesystem::exists(socket);
    started = exe;
    return pid_t{4242};
  });
  ASSERT_TRUE(pid) << pid.error();
  EXPECT_EQ(*pid, 4242);
  EXPECT_TRUE(lock_free) << "the new process would find the lock held";
  EXPECT_TRUE(socket_gone) << "the new process would hand over to this one";
  EXPECT_EQ(started, "/opt/sundew/sundew-notes");
}

TEST_F(Relaunch, WhenTheNewProcessCannotStartThisOneStaysTheRunningInstance) {
  Seen seen;
  const auto missing = runtime_.path() / "gone" / "sundew-notes";
  auto first = make_app(&seen, args_, missing);
  ASSERT_TRUE(first->initialize_plugins());
  auto pid = start_new_instance(*first);
  ASSERT_FALSE(pid);
  EXPECT_NE(pid.error().find(missing.string()), std::string::npos) << pid.error();
  // The lock and the socket are back: a later launch hands over to this process and exits 0.
  EXPECT_EQ(wait_child(start_second(runtime_.path()), &seen), 0);
  EXPECT_TRUE(seen.called);
  first->find_plugin("single-instance")->shutdown(*first);
}

TEST_F(Relaunch, AFailedRelaunchOfASecondFullInstanceTakesNoLock) {
  // Another process holds the lock and nobody answers: this one runs without the lock, before and after.
  const int fd = open((runtime_.path() / "app.sundew.notes-sim").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  auto app = make_app(nullptr, args_, runtime_.path() / "gone");
  ASSERT_TRUE(app->initialize_plugins());
  close(fd);
  EXPECT_FALSE(start_new_instance(*app));
  const int probe = open((runtime_.path() / "app.sundew.notes-sim").c_str(), O_RDWR);
  EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0) << "the lock it never held was taken";
  close(probe);
}

}  // namespace
}  // namespace sundew
