#pragma once
// JSON helpers shared by the plug-ins: byte values across the bridge and lenient dumping.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/result.h"

namespace sundew {

using Json = nlohmann::json;

// The marker of a byte value crossing the bridge: {"__sundew_bytes": base64}.
inline constexpr std::string_view kBytesKey = "__sundew_bytes";

// Reads bytes from a bridge value: the byte marker, an array of numbers 0..255, or a string (UTF-8).
Result<std::string> bytes_from_json(const Json& value);

// The bridge value of a byte string.
Json bytes_to_json(std::string_view bytes);

// JSON text with invalid UTF-8 replaced rather than thrown on.
std::string dump_json(const Json& value);

// A string member, or nothing when absent or not a string.
std::optional<std::string> string_member(const Json& object, std::string_view key);

}  // namespace sundew
