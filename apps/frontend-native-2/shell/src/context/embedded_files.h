#pragma once
// The table of embedded web files: brotli streams in one read-only blob, found by exact key.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sundew {

// One file of the table: its key ("/index.html"), where its stream sits in the blob, and
// its decompressed size.
struct EmbeddedEntry {
  std::string_view path;
  uint64_t offset;
  uint64_t compressed_size;
  uint64_t size;
};

// Read-only view over a blob and its entries; neither is copied.
class EmbeddedFiles {
 public:
  EmbeddedFiles(std::span<const uint8_t> blob, std::span<const EmbeddedEntry> entries);

  // The file's decompressed bytes; nothing when the key is absent or its stream does not decode.
  std::optional<std::vector<uint8_t>> get(std::string_view key) const;

  // Whether the key is in the table (without decompressing).
  bool contains(std::string_view key) const { return index_.contains(key); }

  size_t size() const { return index_.size(); }

 private:
  std::span<const uint8_t> blob_;
  std::unordered_map<std::string_view, const EmbeddedEntry*> index_;
};

// Decompresses one brotli stream; nothing when it does not decode or grows past max_size.
std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const uint8_t> stream, uint64_t max_size);

// The web files linked into this executable.
const EmbeddedFiles& web_files();

}  // namespace sundew
