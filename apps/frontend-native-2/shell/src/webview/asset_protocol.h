#pragma once
// Answers requests of the own origin from the embedded web files: path rules, fallbacks,
// content types and headers. Plain C++, no GTK, so every rule is unit-testable.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/embedded_files.h"

namespace sundew {

// A finished answer of the own-origin protocol. The body is shared with the table's kept
// copy of the file, not copied.
struct AssetResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  SharedBytes body;

  // The value of a header (empty when absent).
  std::string_view header(std::string_view name) const;

  // The body's bytes (empty when there is none).
  std::span<const uint8_t> bytes() const { return body ? std::span<const uint8_t>(*body) : std::span<const uint8_t>(); }
};

// Steps 1-5 of the path rules: the request address to a path without its leading "/"
// ("index.html" for the start page).
std::string request_path(std::string_view uri, std::string_view origin);

// Step 6: the table key of a path ("assets/a.js" -> "/assets/a.js"); "." and ".." stay.
std::string asset_key(std::string_view path);

// The type sniffed from the leading bytes, or empty when no signature is known.
std::string_view sniff_content_type(std::span<const uint8_t> bytes);

// The type of a path's extension per the extension table.
std::string_view extension_content_type(std::string_view path);

// Content type from the requested path and the bytes found.
std::string content_type_for(std::string_view requested_path, std::span<const uint8_t> bytes);

// The whole answer for one request address. Every answer typed "text/html" carries `policy` as its
// Content-Security-Policy (none when it is empty).
AssetResponse serve_asset(const EmbeddedFiles& files, std::string_view uri, std::string_view origin,
                          std::string_view policy = {});

// Whether serve_asset answers this address without decoding a large file (it may then run
// where the answer is finished, without a hop to a worker). Files up to small_size count as cheap.
bool serves_cheaply(const EmbeddedFiles& files, std::string_view uri, std::string_view origin, uint64_t small_size);

}  // namespace sundew
