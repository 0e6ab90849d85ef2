// Starting the program as a new process: the arguments arrive unchanged (no shell reads them), nothing of
// this process's descriptors or signal state leaks into it, and a start that cannot happen says why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "plugins/process/relaunch.h"
#include "probe_report.h"
#include "web_fixture.h"

namespace sundew {
namespace {

using testing::kProbe;
using testing::probe_report;
using testing::wait_probe;

// Runs the probe program through spawn_program and compares its JSON report with what was asked
// for. SetUp puts the report's path in the environment, which the child inherits, so it has to
// happen before the start. Each test waits for the probe to end before it reads the report,
// because the file is complete only then.
class SpawnProgram : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SUNDEW_PROBE_REPORT", report_file().c_str(), 1); }
  std::filesystem::path report_file() const { return dir_.path() / "report.json"; }
  testing::TempDir dir_;
};

TEST_F(SpawnProgram, CarriesEveryArgumentUnchanged) {
  // In the third case the first argument differs from the file that is run, so the path to execute
  // and the argument list must be kept apart.
  const std::vector<std::vector<std::string>> cases = {
      {kProbe.string()},
      {kProbe.string(), "--automation"},
      {"/usr/bin/sundew-notes", "vovudoveriv://open?x=1&y=2"},
      {kProbe.string(), "two words", "", "a|b", "$(touch injected)", "`id`", "'quoted\"", "; rm -rf x", "ünï\ncode"},
  };
  for (const auto& args : cases) {
    // Without this, the report of the round before could pass for this one's.
    std::filesystem::remove(report_file());
    auto pid = spawn_program(kProbe, args);
    ASSERT_TRUE(pid) << pid.error();
    ASSERT_EQ(wait_probe(*pid), 0);
    const auto report = probe_report(report_file());
    EXPECT_EQ(report["args"].get<std::vector<std::string>>(), args);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "injected"));
}

TEST_F(SpawnProgram, WithoutArgumentsTheProgramPathIsTheFirst) {
  auto pid = spawn_program(kProbe, {});
  ASSERT_TRUE(pid) << pid.error();
  ASSERT_EQ(wait_probe(*pid), 0);
  EXPECT_EQ(probe_report(report_file())["args"], nlohmann::json::array({kProbe.string()}));
}

TEST_F(SpawnProgram, StartsCleanOfThisProcessesDescriptorsAndSignals) {
  // A descriptor opened without close-on-exec, a blocked and an ignored signal, as the toolkit may leave them.
  const int leaky = ::open("/dev/null", O_RDONLY);
  // The probe reports only descriptors above 2, so a lower one would leak unseen.
  ASSERT_GE(leaky, 3);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // A blocked signal stays blocked and an ignored one stays ignored across exec, so the new
  // process has them unless the start resets both.
  pthread_sigmask(SIG_BLOCK, &usr1, &old_mask);
  struct sigaction ignore {}, old_pipe {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old_pipe);

  auto pid = spawn_program(kProbe, {kProbe.string()});

  // Restored before the first assertion, since a failed ASSERT returns at once and would leave the
  // changed signals to later tests.
  sigaction(SIGPIPE, &old_pipe, nullptr);
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::close(leaky);
  ASSERT_TRUE(pid) << pid.error();
  ASSERT_EQ(wait_probe(*pid), 0);
  const auto report = probe_report(report_file());
  EXPECT_EQ(report["fds"], nlohmann::json::array()) << "descriptors beyond 0-2 reached the new process";
  EXPECT_FALSE(report["sigusr1_blocked"]);
  EXPECT_TRUE(report["sigpipe_default"]);
  EXPECT_EQ(report["cwd"], std::filesystem::current_path().string());
}

TEST_F(SpawnProgram, ACommandThatCannotStartIsAnErrorNamingIt) {
  const auto not_executable = dir_.path() / "sundew-notes";
  std::ofstream(not_executable) << "#!/bin/sh\nexit 0\n";
  ::chmod(not_executable.c_str(), 0644);
  // The last case is a folder: it exists, but the system refuses to execute it with the same
  // reason as a file without the execute bit.
  const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
      {dir_.path() / "missing" / "sundew-notes", "No such file or directory"},
      {not_executable, "Permission denied"},
      {dir_.path(), "Permission denied"},
  };
  for (const auto& [path, reason] : cases) {
    auto pid = spawn_program(path, {path.string()});
    // A failed exec has to come back as this call's error, not as a process id whose child then
    // ends.
    ASSERT_FALSE(pid) << path;
    EXPECT_NE(pid.error().find(path.string()), std::string::npos) << pid.error();
    EXPECT_NE(pid.error().find(reason), std::string::npos) << pid.error();
  }
  EXPECT_FALSE(std::filesystem::exists(report_file()));
}

}  // namespace
}  // namespace sundew
