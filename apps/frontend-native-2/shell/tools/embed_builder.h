#pragma once
// Builds the embedded web-file table from a folder: brotli per file, in parallel, one blob.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "context/embedded_files.h"
#include "core/result.h"

namespace sundew::embed {

// One compressed file of a built table, owning its key.
struct BuiltEntry {
  std::string path;
  uint64_t offset;
  uint64_t compressed_size;
  uint64_t size;
};

// A built table: the blob and its entries (sorted by key).
struct BuiltTable {
  std::vector<uint8_t> blob;
  std::vector<BuiltEntry> entries;

  // Entries as views into this table, for EmbeddedFiles.
  std::vector<EmbeddedEntry> views() const;
};

// Compresses every regular file under root; keys are "/" + the relative path with "/".
// Source maps use a lower quality. Fails naming the first file that cannot be read.
Result<BuiltTable> build_table(const std::filesystem::path& root, unsigned threads);

// C++ source text that defines the table's entries over the blob symbols of the executable.
std::string table_source(const BuiltTable& table);

}  // namespace sundew::embed
