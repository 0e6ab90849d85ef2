#pragma once
// Shell log records. No sink by default; SUNDEW_LOG=debug|info|error writes them to stderr.
#include <string_view>

namespace sundew {

enum class LogLevel { Error = 0, Info = 1, Debug = 2 };

// The log target under which the shell's own records are written.
inline constexpr std::string_view kLogTarget = "sundew_notes_lib";

// Reads SUNDEW_LOG once; until called (or when unset) every record is dropped.
void init_logging();

// Writes one record when its level is enabled.
void log(LogLevel level, std::string_view target, std::string_view message);

inline void log_error(std::string_view message) { log(LogLevel::Error, kLogTarget, message); }
inline void log_info(std::string_view message) { log(LogLevel::Info, kLogTarget, message); }
inline void log_debug(std::string_view message) { log(LogLevel::Debug, kLogTarget, message); }

// Whether records of this level are written.
bool log_enabled(LogLevel level);

}  // namespace sundew
