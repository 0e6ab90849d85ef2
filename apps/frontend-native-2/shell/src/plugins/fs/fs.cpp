#include <fcntl.h>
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

Error errno_error(const std::string& what) { return Error{what + ": " + std::strerror(errno)}; }

std::optional<int> base_dir_of(const Json& options, const char* key = "baseDir") {
  if (!options.is_object() || !options.contains(key) || options[key].is_null()) return std::nullopt;
  return options[key].get<int>();
}

Result<void> write_bytes(const fs::path& path, std::string_view data, bool append, bool create) {
  int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
  if (create) flags |= O_CREAT;
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return errno_error("failed to open file at path: " + path.string());
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Error e = errno_error("failed to write file at path: " + path.string());
      ::close(fd);
      return e;
    }
    data.remove_prefix(size_t(n));
  }
  if (::close(fd) != 0) return errno_error("failed to write file at path: " + path.string());
  return {};
}

class FsPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "fs"; }

  bool invoke(App& app, CommandCall& call) override {
    const std::string_view cmd = call.command;
    if (cmd == "write_file" || cmd == "write_text_file" || cmd == "write" || cmd == "ftruncate") {
      if (cmd == "write" || cmd == "ftruncate") {
        call.reply(Error{"open file handles are not supported"});
        return true;
      }
      const Json& options = call.args.value("options", Json::object());
      auto path = resolve(call, call.args.at("path").get<std::string>(), base_dir_of(options));
      if (!path) return answer(call, Error{path.error()});
      auto data = bytes_from_json(call.args.at("data"));
      if (!data) return answer(call, Error{data.error()});
      const bool append = options.value("append", false);
      const bool create = options.value("create", true);
      // The write itself runs on a worker; the answer reaches the page from there.
      app.run_io(call.reply, [path = std::move(*path), data = std::move(*data), append, create] {
        return write_bytes(path, data, append, create);
      });
      return true;
    }
    if (cmd == "create") {
      auto path = resolve(call, call.args.at("path").get<std::string>(), base_dir_of(call.args.value("options", Json::object())));
      if (!path) return answer(call, Error{path.error()});
      return answer(call, write_bytes(*path, "", false, true));
    }
    if (cmd == "mkdir") {
      const Json& options = call.args.value("options", Json::object());
      auto path = resolve(call, call.args.at("path").get<std::string>(), base_dir_of(options));
      if (!path) return answer(call, Error{path.error()});
      std::error_code ec;
      fs::create_directory(*path, ec);
      if (ec) return answer(call, Error{"failed to create directory at path: " + path->string() + ": " + ec.message()});
      return answer(call, {});
    }
    if (cmd == "remove") {
      const Json& options = call.args.value("options", Json::object());
      auto path = resolve(call, call.args.at("path").get<std::string>(), base_dir_of(options));
      if (!path) return answer(call, Error{path.error()});
      std::error_code ec;
      if (options.value("recursive", false)) fs::remove_all(*path, ec);
      else if (!fs::remove(*path, ec) && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
      if (ec) return answer(call, Error{"failed to remove path: " + path->string() + ": " + ec.message()});
      return answer(call, {});
    }
    if (cmd == "rename" || cmd == "copy_file") {
      const bool rename = cmd == "rename";
      const Json& options = call.args.value("options", Json::object());
      auto from = resolve(call, call.args.at(rename ? "oldPath" : "fromPath").get<std::string>(),
                          base_dir_of(options, rename ? "oldPathBaseDir" : "fromPathBaseDir"));
      if (!from) return answer(call, Error{from.error()});
      auto to = resolve(call, call.args.at(rename ? "newPath" : "toPath").get<std::string>(),
                        base_dir_of(options, rename ? "newPathBaseDir" : "toPathBaseDir"));
      if (!to) return answer(call, Error{to.error()});
      std::error_code ec;
      if (rename) fs::rename(*from, *to, ec);
      else fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, ec);
      if (ec) return answer(call, Error{std::string(cmd) + " failed: " + ec.message()});
      return answer(call, {});
    }
    if (cmd == "truncate") {
      const Json& options = call.args.value("options", Json::object());
      auto path = resolve(call, call.args.at("path").get<std::string>(), base_dir_of(options));
      if (!path) return answer(call, Error{path.error()});
      const auto len = call.args.value("len", uint64_t{0});
      if (::truncate(path->c_str(), off_t(len)) != 0) return answer(call, errno_error("truncate " + path->string()));
      return answer(call, {});
    }
    return false;
  }

 private:
  static Result<fs::path> resolve(const CommandCall& call, const std::string& path, std::optional<int> base) {
    static const Scope kEmpty;
    const fs::path downloads = downloads_dir();
    // A fresh account may have no Downloads folder yet; the page's downloads need one.
    std::error_code ec;
    if (!fs::exists(downloads, ec)) fs::create_directories(downloads, ec);
    return resolve_scoped_path(call.global_scope ? *call.global_scope : kEmpty, downloads, path, base);
  }
  static bool answer(CommandCall& call, Result<void> r) {
    if (r) call.reply(std::string("null"));
    else call.reply(Error{r.error()});
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace sundew
