/*
 * Writes log records to stderr, one line each, when their level is within the limit that
 * init_logging takes from the environment.
 */
#include "core/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace sundew {

namespace {
// -1: no sink; otherwise the highest level written.
std::atomic<int> g_max_level{-1};
// Keeps the lines of different threads from mixing.
std::mutex g_write_mutex;

constexpr const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
  }
  return "?";
}
}  // namespace

void init_logging() {
  const char* value = std::getenv("SUNDEW_LOG");
  const std::string v = value ? value : "";
  int level = -1;
  // The match is exact: "DEBUG" or an unknown word leaves -1, which keeps logging off.
  if (v == "error") level = int(LogLevel::Error);
  if (v == "info") level = int(LogLevel::Info);
  if (v == "debug") level = int(LogLevel::Debug);
  g_max_level.store(level);
}

// With "info" the limit is 1: Error (0) and Info (1) pass, Debug (2) does not. At -1 no level
// passes.
bool log_enabled(LogLevel level) { return int(level) <= g_max_level.load(std::memory_order_relaxed); }

void log(LogLevel level, std::string_view target, std::string_view message) {
  if (!log_enabled(level)) return;
  std::lock_guard lock(g_write_mutex);
  // A string_view need not end in NUL, so the lengths are passed as precisions.
  std::fprintf(stderr, "[%s %.*s] %.*s\n", level_name(level), int(target.size()), target.data(),
               int(message.size()), message.data());
}

}  // namespace sundew
