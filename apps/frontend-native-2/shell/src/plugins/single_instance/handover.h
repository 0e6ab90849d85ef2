#pragma once
// The second-launch hand-over payload: working folder "|" arguments joined by "|", then NUL.
#include <string>
#include <string_view>
#include <vector>

namespace sundew {

// A parsed hand-over.
struct Handover {
  std::string cwd;
  std::vector<std::string> args;
};

// Builds the payload bytes (including the final NUL).
std::string encode_handover(std::string_view cwd, const std::vector<std::string>& args);

// Reads up to the first NUL (invalid UTF-8 replaced) and splits at every "|".
Handover decode_handover(std::string_view payload);

// The lock and socket names under a runtime folder.
std::string lock_name(std::string_view identifier);
std::string socket_name(std::string_view identifier);

}  // namespace sundew
