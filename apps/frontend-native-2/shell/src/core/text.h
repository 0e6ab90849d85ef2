#pragma once
// Small text helpers shared by the shell: lossy UTF-8, percent-decoding, splitting.
#include <string>
#include <string_view>
#include <vector>

namespace sundew {

// Reads bytes as UTF-8, replacing every invalid sequence with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Decodes %XX escapes into raw bytes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// Encodes every byte outside the URI-unreserved set as %XX.
std::string percent_encode(std::string_view bytes);

// Splits at every occurrence of sep; empty pieces are kept.
std::vector<std::string_view> split(std::string_view text, char sep);

// Lower-cases ASCII letters.
std::string ascii_lower(std::string_view text);

// Standard base64 (with padding).
std::string base64_encode(std::string_view bytes);

// Decodes standard base64; false on malformed input.
bool base64_decode(std::string_view text, std::string& out);

}  // namespace sundew
