/*
 * Converts between raw byte strings and their JSON forms on the bridge, using the base64 helpers
 * for the marker object, and offers lenient dumping and member reading.
 */
#include "core/json_util.h"

#include <nlohmann/json.hpp>

#include "core/text.h"

namespace sundew {

Result<std::string> bytes_from_json(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // The marker must be the only member, so an ordinary object that merely contains this key is not
  // taken for bytes.
  if (value.is_object() && value.size() == 1 && value.contains(kBytesKey) && value[std::string(kBytesKey)].is_string()) {
    std::string out;
    if (!base64_decode(value[std::string(kBytesKey)].get_ref<const std::string&>(), out)) {
      return Error{"invalid byte value"};
    }
    return out;
  }
  if (value.is_array()) {
    std::string out;
    out.reserve(value.size());
    for (const Json& b : value) {
      // One bad element refuses the whole array; 1.0 is refused too, as it is stored as a
      // floating-point number.
      if (!b.is_number_integer() && !b.is_number_unsigned()) return Error{"invalid byte value"};
      const auto n = b.get<int64_t>();
      // An unsigned value beyond the int64_t range turns negative in the conversion and is caught
      // by n < 0.
      if (n < 0 || n > 255) return Error{"invalid byte value"};
      out.push_back(static_cast<char>(n));
    }
    return out;
  }
  return Error{"expected bytes"};
}

Json bytes_to_json(std::string_view bytes) { return Json{{std::string(kBytesKey), base64_encode(bytes)}}; }

std::string dump_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::optional<std::string> string_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace sundew
