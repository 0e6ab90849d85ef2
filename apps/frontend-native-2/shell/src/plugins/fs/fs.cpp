/*
 * Serves the page's file commands: write, create, make a folder, remove, rename, copy and
 * truncate. invoke reads the JSON arguments first, then gives App::run_io a job holding its own
 * copies of them along with the reply. Inside the job the path is checked against the scope before
 * any disk call uses it, and a refusal comes back as the job's error. Jobs share no mutable state,
 * only a pointer to the scope.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "context/permissions.h"
#include "core/json_util.h"
#include "plugins/fs/fs_scope.h"
#include "plugins/plugins.h"

namespace sundew {

namespace fs = std::filesystem;

namespace {

// Reads errno at the moment of the call, so call it straight after the failing system call, before
// a close or other call can overwrite the value.
Error errno_error(const std::string& what) { return Error{what + ": " + std::strerror(errno)}; }

// A missing or null key, or options that are not an object, gives nullopt, and the path must then
// be absolute. A value of the wrong type, such as a string, makes get<int> throw; this happens in
// invoke, before a job is queued.
std::optional<int> base_dir_of(const Json& options, const char* key = "baseDir") {
  if (!options.is_object() || !options.contains(key) || options[key].is_null()) return std::nullopt;
  return options[key].get<int>();
}

// Expects a path that resolve has already followed to its target. Empty data skips the loop, so
// with append false the call just creates the file or empties an existing one, which is how
// "create" works.
Result<void> write_bytes(const fs::path& path, std::string_view data, bool append, bool create) {
  // Because links were followed beforehand, O_NOFOLLOW fails only when the last part has become a
  // link since the check; the open is then refused instead of writing somewhere unchecked.
  int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
  if (create) flags |= O_CREAT;
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return errno_error("failed to open file at path: " + path.string());
  // write may take only part of the data: of 10 bytes it may accept 4, and remove_prefix leaves 6
  // for the next round.
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as failure too, since retrying without progress could loop forever. The
    // error is built before close, which may change errno.
    if (n <= 0) {
      Error e = errno_error("failed to write file at path: " + path.string());
      ::close(fd);
      return e;
    }
    data.remove_prefix(size_t(n));
  }
  // Some file systems report a delayed write error only at close, so its result decides success as
  // well.
  if (::close(fd) != 0) return errno_error("failed to write file at path: " + path.string());
  return {};
}

// Every command resolves its paths and touches the disk on a worker, so a large write, copy or
// recursive remove never holds up the window.
class FsPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "fs"; }

  // Returns true once the command is answered or queued, and false for an unknown command, which
  // gets no reply here. Required arguments are read with at(), which throws when they are missing.
  bool invoke(App& app, CommandCall& call) override {
    const std::string_view cmd = call.command;
    if (cmd == "write" || cmd == "ftruncate") {
      call.reply(Error{"open file handles are not supported"});
      return true;
    }
    const Json& options = call.args.value("options", Json::object());
    // Jobs capture this pointer, not the scope itself, so the scope must outlive them; the static
    // kNoScope does. With no allow entries it makes scope_allows refuse every path.
    const Scope* scope = call.global_scope ? call.global_scope : &kNoScope;
    const fs::path downloads = app.downloads_dir();
    if (cmd == "write_file" || cmd == "write_text_file" || cmd == "create") {
      const bool create_only = cmd == "create";
      std::string path = call.args.at("path").get<std::string>();
      const auto base = base_dir_of(options);
      std::string data;
      if (!create_only) {
        auto bytes = bytes_from_json(call.args.at("data"));
        // Data that cannot be decoded is answered at once, with no job queued and no file opened.
        if (!bytes) return answer(call, Error{bytes.error()});
        data = std::move(*bytes);
      }
      // "create" ignores both options: it never appends and always passes O_CREAT. For the write
      // commands, create set to false makes a missing file an error.
      const bool append = !create_only && options.value("append", false);
      const bool create = create_only || options.value("create", true);
      // The data is moved into the job, which spares a copy of a large file; the other values are
      // copied because call may be gone when the job runs.
      app.run_io(call.reply, [=, data = std::move(data)]() -> Result<void> {
        auto target = resolve(*scope, downloads, path, base);
        if (!target) return Error{target.error()};
        return write_bytes(*target, data, append, create);
      });
      return true;
    }
    if (cmd == "mkdir") {
      std::string path = call.args.at("path").get<std::string>();
      const auto base = base_dir_of(options);
      app.run_io(call.reply, [=]() -> Result<void> {
        auto target = resolve(*scope, downloads, path, base);
        if (!target) return Error{target.error()};
        std::error_code ec;
        // Makes a single level: a missing parent is an error, while a folder that already exists
        // leaves ec clear and counts as success.
        fs::create_directory(*target, ec);
        if (ec) return Error{"failed to create directory at path: " + target->string() + ": " + ec.message()};
        return {};
      });
      return true;
    }
    if (cmd == "remove") {
      std::string path = call.args.at("path").get<std::string>();
      const auto base = base_dir_of(options);
      const bool recursive = options.value("recursive", false);
      app.run_io(call.reply, [=]() -> Result<void> {
        auto named = resolve_entry(*scope, downloads, path, base);
        if (!named) return Error{named.error()};
        // What the path names goes, a link as a link: its target is never removed through it.
        const fs::path& entry = named->entry;
        if (recursive) return remove_tree(entry);
        // lstat looks at the link itself, so a link to a folder goes to unlink, not rmdir. If
        // lstat fails, unlink is tried and supplies the error. rmdir refuses a folder that still
        // has entries, so those need the recursive option.
        struct stat st {};
        const bool folder = ::lstat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if ((folder ? ::rmdir(entry.c_str()) : ::unlink(entry.c_str())) != 0) {
          return errno_error("failed to remove path: " + entry.string());
        }
        return {};
      });
      return true;
    }
    if (cmd == "rename" || cmd == "copy_file") {
      const bool rename = cmd == "rename";
      std::string from = call.args.at(rename ? "oldPath" : "fromPath").get<std::string>();
      std::string to = call.args.at(rename ? "newPath" : "toPath").get<std::string>();
      // Each side has its own base folder key, so one path may be relative to a base while the
      // other is absolute.
      const auto from_base = base_dir_of(options, rename ? "oldPathBaseDir" : "fromPathBaseDir");
      const auto to_base = base_dir_of(options, rename ? "newPathBaseDir" : "toPathBaseDir");
      app.run_io(call.reply, [=]() -> Result<void> {
        std::error_code ec;
        if (rename) {
          // A rename moves the entries themselves (rename(2) follows no link).
          auto a = resolve_entry(*scope, downloads, from, from_base);
          if (!a) return Error{a.error()};
          auto b = resolve_entry(*scope, downloads, to, to_base);
          if (!b) return Error{b.error()};
          fs::rename(a->entry, b->entry, ec);
        } else {
          // Unlike a rename, a copy works on contents, so both sides are followed to their
          // targets; an existing destination file is overwritten.
          auto a = resolve(*scope, downloads, from, from_base);
          if (!a) return Error{a.error()};
          auto b = resolve(*scope, downloads, to, to_base);
          if (!b) return Error{b.error()};
          fs::copy_file(*a, *b, fs::copy_options::overwrite_existing, ec);
        }
        if (ec) return Error{std::string(rename ? "rename" : "copy_file") + " failed: " + ec.message()};
        return {};
      });
      return true;
    }
    if (cmd == "truncate") {
      std::string path = call.args.at("path").get<std::string>();
      const auto base = base_dir_of(options);
      // Without len the file is emptied. A len beyond the current size extends the file with zero
      // bytes.
      const auto len = call.args.value("len", uint64_t{0});
      app.run_io(call.reply, [=]() -> Result<void> {
        auto named = resolve_entry(*scope, downloads, path, base);
        if (!named) return Error{named.error()};
        // Cuts the checked target rather than the entry, so when the path names a link, the file
        // behind it changes and the link stays.
        if (::truncate(named->target.c_str(), off_t(len)) != 0) return errno_error("truncate " + named->target.string());
        return {};
      });
      return true;
    }
    return false;
  }

 private:
  static inline const Scope kNoScope;

  // Errors are dropped here; if the folder could not be made, the file operation that follows
  // reports its own failure.
  static void ensure_downloads(const fs::path& downloads) {
    // A fresh account may have no Downloads folder yet; the page's downloads need one.
    std::error_code ec;
    if (!fs::exists(downloads, ec)) fs::create_directories(downloads, ec);
  }
  // For jobs that act on a file's contents: yields the path with a final link already followed.
  static Result<fs::path> resolve(const Scope& scope, const fs::path& downloads, const std::string& path,
                                  std::optional<int> base) {
    ensure_downloads(downloads);
    return resolve_scoped_path(scope, downloads, path, base);
  }
  // For jobs that need the entry itself or must not touch the scope's root: yields both the entry
  // and its target.
  static Result<ScopedPath> resolve_entry(const Scope& scope, const fs::path& downloads, const std::string& path,
                                          std::optional<int> base) {
    ensure_downloads(downloads);
    return resolve_scoped_entry(scope, downloads, path, base);
  }
  // Replies directly from invoke, for results known without a job. Success is sent as the JSON
  // text null, and the constant true lets invoke return the call.
  static bool answer(CommandCall& call, Result<void> r) {
    if (r) call.reply(std::string("null"));
    else call.reply(Error{r.error()});
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace sundew
