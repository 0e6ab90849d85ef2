/*
 * Keeps string-keyed JSON objects in memory and writes them back to disk as whole files.
 * open_store hands out one shared JsonFileStore for a normalized path, loading it before it enters
 * a process-wide map, and find_store only looks in that map. Changes stay in memory until save()
 * turns the object into text and passes it to write_file_atomic. Each store guards its object with
 * its own mutex, while a separate one guards the map and is held during a first load.
 */
#include "core/json_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "core/json_util.h"

namespace sundew {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it has to run before any call that may change it.
Error errno_error(const std::string& what) { return Error{what + ": " + std::strerror(errno)}; }

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // write may take fewer bytes than asked, so the loop drops what was taken and goes on with the
    // rest.
    const ssize_t n = ::write(fd, data.data(), data.size());
    // A signal came before any byte was written; the same data is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(size_t(n));
  }
  return true;
}

}  // namespace

Result<void> write_file_atomic(const fs::path& path, std::string_view content,
                               const std::function<void(std::string_view stage)>& on_stage) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return Error{"cannot create " + path.parent_path().string() + ": " + ec.message()};
  // The temporary file sits in the target's own folder because rename cannot cross file systems.
  // For "notes.json" the name is ".notes.json.tmp-" and six characters that mkstemp fills into
  // tmpl in place.
  std::string tmpl = (path.parent_path() / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return errno_error("cannot create a temporary file for " + path.string());
  const auto fail = [&](const std::string& what) {
    // Built first, since close and unlink may overwrite errno.
    Error e = errno_error(what);
    ::close(fd);
    ::unlink(tmpl.c_str());
    return e;
  };
  // Set before the rename, so the file has its final mode from the moment it appears under its
  // real name.
  if (::fchmod(fd, 0600) != 0) return fail("chmod " + tmpl);
  // Two writes give the "temp-partial" stage a file that is really incomplete: 5 bytes are split
  // into 2 and 3.
  const size_t half = content.size() / 2;
  if (!write_all(fd, content.substr(0, half))) return fail("write " + tmpl);
  if (on_stage) on_stage("temp-partial");
  if (!write_all(fd, content.substr(half))) return fail("write " + tmpl);
  // The content must reach the disk before the rename, or a crash could leave the new name on an
  // empty or short file.
  if (::fsync(fd) != 0) return fail("fsync " + tmpl);
  if (on_stage) on_stage("temp-synced");
  if (::close(fd) != 0) {
    ::unlink(tmpl.c_str());
    return errno_error("close " + tmpl);
  }
  // Replaces an existing target in one step; readers see the old file or the new one.
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    Error e = errno_error("rename to " + path.string());
    ::unlink(tmpl.c_str());
    return e;
  }
  // Make the rename itself durable.
  if (const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

bool valid_store_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

JsonFileStore::JsonFileStore(fs::path path) : path_(std::move(path)), data_(std::make_unique<Json>(Json::object())) {}
// Defined here because the header only forward-declares Json, and unique_ptr needs the full type
// to delete it.
JsonFileStore::~JsonFileStore() = default;

Result<void> JsonFileStore::load() {
  std::ifstream in(path_, std::ios::binary);
  std::lock_guard lock(mutex_);
  if (!in) {
    *data_ = Json::object();
    return {};
  }
  // The false argument turns exceptions off: bad text, an empty file included, gives a discarded
  // value. On the error the object in memory stays as it was.
  Json parsed = Json::parse(in, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return Error{"store file " + path_.string() + " is not a JSON object"};
  *data_ = std::move(parsed);
  return {};
}

Result<void> JsonFileStore::save() {
  std::string text;
  {
    // The lock covers only the dump, so other threads can use the store during the slow disk
    // write.
    std::lock_guard lock(mutex_);
    text = data_->dump(2, ' ', false, Json::error_handler_t::replace);
  }
  return write_file_atomic(path_, text);
}

// Hands out a copy, which stays valid after the lock is released and the store changes.
std::optional<Json> JsonFileStore::get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const auto it = data_->find(key);
  if (it == data_->end()) return std::nullopt;
  return *it;
}

void JsonFileStore::set(std::string_view key, Json value) {
  std::lock_guard lock(mutex_);
  (*data_)[std::string(key)] = std::move(value);
}

bool JsonFileStore::erase(std::string_view key) {
  std::lock_guard lock(mutex_);
  return data_->erase(std::string(key)) > 0;
}

bool JsonFileStore::has(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return data_->contains(key);
}

void JsonFileStore::clear() {
  std::lock_guard lock(mutex_);
  *data_ = Json::object();
}

std::vector<std::string> JsonFileStore::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto it = data_->begin(); it != data_->end(); ++it) out.push_back(it.key());
  return out;
}

Json JsonFileStore::snapshot() const {
  std::lock_guard lock(mutex_);
  return *data_;
}

namespace {
std::mutex g_stores_mutex;
std::map<std::string, std::shared_ptr<JsonFileStore>>& stores() {
  static std::map<std::string, std::shared_ptr<JsonFileStore>> map;
  return map;
}
}  // namespace

Result<std::shared_ptr<JsonFileStore>> open_store(const fs::path& path) {
  std::lock_guard lock(g_stores_mutex);
  auto& map = stores();
  // Different spellings share one store: "/a/./b/../c" and "/a/c" both give the key "/a/c".
  const std::string key = fs::absolute(path).lexically_normal().string();
  if (auto it = map.find(key); it != map.end()) return it->second;
  auto store = std::make_shared<JsonFileStore>(key);
  // A store that fails to load is not registered, so the next call reads the file again.
  if (auto r = store->load(); !r) return Error{r.error()};
  map.emplace(key, store);
  return store;
}

std::shared_ptr<JsonFileStore> find_store(const fs::path& path) {
  std::lock_guard lock(g_stores_mutex);
  const auto it = stores().find(fs::absolute(path).lexically_normal().string());
  return it == stores().end() ? nullptr : it->second;
}

}  // namespace sundew
