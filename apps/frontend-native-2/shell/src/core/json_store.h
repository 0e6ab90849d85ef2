#pragma once
// Key-value stores kept as JSON files, written atomically (temporary file, fsync, rename)
// with mode 0600. One instance per file in the process, shared by every user.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/result.h"

namespace sundew {

using Json = nlohmann::json;

// Writes a file so that a crash leaves either the old or the new content, never a mix.
// on_stage (tests only) is called with "temp-partial" and "temp-synced" along the way.
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view content,
                               const std::function<void(std::string_view stage)>& on_stage = {});

// Whether a store name is a plain file name (no folder parts, no "..", no NUL).
bool valid_store_name(std::string_view name);

// One JSON object kept in memory and saved to its file.
class JsonFileStore {
 public:
  explicit JsonFileStore(std::filesystem::path path);
  ~JsonFileStore();

  const std::filesystem::path& path() const { return path_; }

  // Reads the file; a missing file is an empty store, a corrupt one an error.
  Result<void> load();
  // Writes the whole store.
  Result<void> save();

  std::optional<Json> get(std::string_view key) const;
  void set(std::string_view key, Json value);
  bool erase(std::string_view key);
  bool has(std::string_view key) const;
  void clear();
  std::vector<std::string> keys() const;
  Json snapshot() const;

 private:
  std::filesystem::path path_;
  mutable std::mutex mutex_;
  std::unique_ptr<Json> data_;
};

// The process-wide store of a file, loaded on first use.
Result<std::shared_ptr<JsonFileStore>> open_store(const std::filesystem::path& path);

// The store already open for a file, or nullptr.
std::shared_ptr<JsonFileStore> find_store(const std::filesystem::path& path);

}  // namespace sundew
