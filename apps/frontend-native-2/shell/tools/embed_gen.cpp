// sundew-embed-gen <web dist folder> <blob out> <table source out>
// Compresses the built web UI into one blob and writes the table that the shell links.
#include <cstdio>
#include <fstream>
#include <thread>

#include "tools/embed_builder.h"

namespace {
// Compares the whole old file with the new content and leaves an equal file untouched, so its
// modification time stays put; a file that cannot be opened counts as changed.
bool write_if_changed(const std::string& path, const std::string& content) {
  {
    // The inner scope closes this reader before the same path is opened again and truncated.
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == content) return true;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), std::streamsize(content.size()));
  // Flushing here lets a failed write of buffered bytes show in the result.
  return bool(out.flush());
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <web dist folder> <blob out> <table source out>\n", argv[0]);
    return 2;
  }
  // hardware_concurrency() may return 0 when the count is unknown, hence the minimum of one.
  auto table = sundew::embed::build_table(argv[1], std::max(1u, std::thread::hardware_concurrency()));
  if (!table) {
    std::fprintf(stderr, "sundew-embed-gen: error: %s\n", table.error().c_str());
    return 1;
  }
  const std::string blob(table->blob.begin(), table->blob.end());
  // The blob goes first; if it fails, || skips the table source.
  if (!write_if_changed(argv[2], blob) || !write_if_changed(argv[3], sundew::embed::table_source(*table))) {
    std::fprintf(stderr, "sundew-embed-gen: error: cannot write the outputs\n");
    return 1;
  }
  uint64_t total = 0;
  for (const auto& e : table->entries) total += e.size;
  std::printf("sundew-embed-gen: %zu files, %llu bytes -> %zu bytes\n", table->entries.size(),
              static_cast<unsigned long long>(total), table->blob.size());
  return 0;
}
