#include "context/embedded_files.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace sundew {

namespace {
struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};
}  // namespace

EmbeddedFiles::EmbeddedFiles(std::span<const uint8_t> blob, std::span<const EmbeddedEntry> entries,
                             uint64_t keep_budget)
    : blob_(blob), keep_budget_(keep_budget) {
  index_.reserve(entries.size());
  for (const EmbeddedEntry& e : entries) {
    // An entry that points outside the blob is unusable; leave it out rather than read past it.
    if (e.offset > blob.size() || e.compressed_size > blob.size() - e.offset) continue;
    index_.emplace(e.path, Slot{&e, index_.size()});
  }
  kept_.resize(index_.size());
}

SharedBytes EmbeddedFiles::get(std::string_view key) const {
  const auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  const Slot& slot = it->second;
  {
    std::lock_guard lock(mutex_);
    if (kept_[slot.index]) return kept_[slot.index];
  }
  // Decoded outside the lock, so requests for other files go on meanwhile; two threads that
  // decode the same file at once both get the same bytes and the first one is kept.
  const EmbeddedEntry& e = *slot.entry;
  auto bytes = brotli_decompress(blob_.subspan(e.offset, e.compressed_size), e.size);
  if (!bytes || bytes->size() != e.size) return nullptr;
  auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
  std::lock_guard lock(mutex_);
  if (kept_[slot.index]) return kept_[slot.index];
  if (kept_bytes_ + e.size <= keep_budget_) {
    kept_[slot.index] = shared;
    kept_bytes_ += e.size;
  }
  return shared;
}

bool EmbeddedFiles::cheap(std::string_view key, uint64_t small_size) const {
  const auto it = index_.find(key);
  if (it == index_.end()) return true;
  if (it->second.entry->size <= small_size) return true;
  std::lock_guard lock(mutex_);
  return kept_[it->second.index] != nullptr;
}

uint64_t EmbeddedFiles::kept_bytes() const {
  std::lock_guard lock(mutex_);
  return kept_bytes_;
}

std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const uint8_t> stream, uint64_t max_size) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;
  // The decoder writes straight into the result, which grows (up to max_size) only when it is full.
  std::vector<uint8_t> out;
  size_t produced = 0;
  size_t in_pos = 0;
  const auto grow = [&] {
    const uint64_t want = std::max<uint64_t>({uint64_t(out.size()) * 2, uint64_t(stream.size()) * 4, 64 * 1024});
    out.resize(size_t(std::min(want, max_size)));
  };
  grow();
  while (true) {
    size_t avail_in = stream.size() - in_pos;
    const uint8_t* next_in = stream.data() + in_pos;
    size_t avail_out = out.size() - produced;
    uint8_t* next_out = out.data() + produced;
    const BrotliDecoderResult r =
        BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    in_pos = stream.size() - avail_in;
    produced = out.size() - avail_out;
    switch (r) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Trailing bytes after the stream's end mean the entry is not one clean stream.
        if (in_pos != stream.size()) return std::nullopt;
        out.resize(produced);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return std::nullopt;  // truncated: all input was offered
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        if (out.size() >= max_size) return std::nullopt;  // grows past the recorded size
        grow();
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace sundew
