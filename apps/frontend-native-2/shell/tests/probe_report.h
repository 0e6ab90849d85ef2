#pragma once
// Reading what the relaunch probe (relaunch_probe.cpp) reported about the process it became.
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

namespace sundew::testing {

inline const std::filesystem::path kProbe = SUNDEW_RELAUNCH_PROBE;

// Waits for a started probe; its exit code, or -1 when it did not end normally.
inline int wait_probe(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The probe's report, once it has ended; null when it wrote none.
inline nlohmann::json probe_report(const std::filesystem::path& file) {
  std::ifstream in(file);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return nlohmann::json::parse(text, nullptr, false).is_discarded() ? nlohmann::json() : nlohmann::json::parse(text);
}

}  // namespace sundew::testing
