#include "context/embedded_files.h"

#include <brotli/decode.h>

#include <memory>

namespace sundew {

namespace {
constexpr size_t kStep = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};
}  // namespace

EmbeddedFiles::EmbeddedFiles(std::span<const uint8_t> blob, std::span<const EmbeddedEntry> entries)
    : blob_(blob) {
  index_.reserve(entries.size());
  for (const EmbeddedEntry& e : entries) {
    // An entry that points outside the blob is unusable; leave it out rather than read past it.
    if (e.offset > blob.size() || e.compressed_size > blob.size() - e.offset) continue;
    index_.emplace(e.path, &e);
  }
}

std::optional<std::vector<uint8_t>> EmbeddedFiles::get(std::string_view key) const {
  const auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  const EmbeddedEntry& e = *it->second;
  auto bytes = brotli_decompress(blob_.subspan(e.offset, e.compressed_size), e.size);
  if (!bytes || bytes->size() != e.size) return std::nullopt;
  return bytes;
}

std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const uint8_t> stream, uint64_t max_size) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(stream.size());
  size_t in_pos = 0;
  std::vector<uint8_t> chunk(kStep);
  while (true) {
    size_t avail_in = std::min(kStep, stream.size() - in_pos);
    const uint8_t* next_in = stream.data() + in_pos;
    size_t avail_out = chunk.size();
    uint8_t* next_out = chunk.data();
    const size_t fed = avail_in;
    const BrotliDecoderResult r =
        BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    in_pos += fed - avail_in;
    const size_t produced = chunk.size() - avail_out;
    if (out.size() + produced > max_size) return std::nullopt;
    out.insert(out.end(), chunk.data(), chunk.data() + produced);
    switch (r) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Trailing bytes after the stream's end mean the entry is not one clean stream.
        if (in_pos != stream.size()) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (in_pos >= stream.size()) return std::nullopt;  // truncated
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace sundew
