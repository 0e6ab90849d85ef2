#pragma once
// The table of embedded web files: brotli streams in one read-only blob, found by exact key.
// A file is decoded once and then kept, up to a budget of decoded bytes, so later requests
// (reloads, a second window, the page asking again) share the bytes instead of decoding anew.
#include <cstdint>
#include <memory>
#include <mutex>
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

// Immutable file bytes, shared by every answer that carries them.
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// Read-only view over a blob and its entries; neither is copied. Safe to use from several threads.
class EmbeddedFiles {
 public:
  // Decoded bytes kept by default: the files of the start page several times over, not the source maps.
  static constexpr uint64_t kDefaultKeepBudget = 32ull << 20;

  EmbeddedFiles(std::span<const uint8_t> blob, std::span<const EmbeddedEntry> entries,
                uint64_t keep_budget = kDefaultKeepBudget);
  EmbeddedFiles(const EmbeddedFiles&) = delete;
  EmbeddedFiles& operator=(const EmbeddedFiles&) = delete;

  // The file's decompressed bytes; null when the key is absent or its stream does not decode.
  SharedBytes get(std::string_view key) const;

  // Whether the key is in the table (without decompressing).
  bool contains(std::string_view key) const { return index_.contains(key); }

  // Whether get(key) answers without decoding: the key is absent, already decoded and kept,
  // or its file is small enough to decode at once.
  bool cheap(std::string_view key, uint64_t small_size) const;

  size_t size() const { return index_.size(); }

  // Decoded bytes currently kept.
  uint64_t kept_bytes() const;

 private:
  struct Slot {
    const EmbeddedEntry* entry;
    size_t index;
  };
  std::span<const uint8_t> blob_;
  std::unordered_map<std::string_view, Slot> index_;
  uint64_t keep_budget_;
  mutable std::mutex mutex_;
  mutable std::vector<SharedBytes> kept_;  // by slot index
  mutable uint64_t kept_bytes_ = 0;
};

// Decompresses one brotli stream; nothing when it does not decode or grows past max_size.
std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const uint8_t> stream, uint64_t max_size);

// The web files linked into this executable.
const EmbeddedFiles& web_files();

}  // namespace sundew
