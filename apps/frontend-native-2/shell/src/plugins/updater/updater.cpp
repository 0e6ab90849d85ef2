#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "core/http_client.h"
#include "core/json_util.h"
#include "plugins/plugins.h"
#include "plugins/updater/minisign.h"
#include "plugins/updater/package.h"

namespace sundew {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "linux";
constexpr std::string_view kArch = "x86_64";
constexpr std::string_view kTargetKey = "linux-x86_64";
constexpr long kDownloadIdleTimeoutS = 30;

// An update found by a check, then its verified package.
struct Update {
  std::string version;
  std::string url;
  std::string signature;
  std::string package;  // set once downloaded and verified
};

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The endpoint with its placeholders (plain or percent-encoded) filled in.
std::string endpoint_url(std::string url, std::string_view version) {
  for (auto [name, value] : {std::pair<std::string_view, std::string_view>{"current_version", version},
                             {"target", kTarget}, {"arch", kArch}}) {
    url = replace_all(url, "{{" + std::string(name) + "}}", value);
    url = replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  return url;
}

// Writes the new executable beside the one at `self` and renames it over it. `self` is the path the
// process started from: once one update is in place, /proc/self/exe names the replaced file.
Result<void> replace_executable(const fs::path& self, const std::string& bytes) {
  std::string tmpl = (self.parent_path() / ("." + self.filename().string() + ".update-XXXXXX")).string();
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return Error{std::string("cannot write the update: ") + std::strerror(errno)};
  bool ok = ::fchmod(fd, 0755) == 0;
  for (size_t off = 0; ok && off < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) off += size_t(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmpl.c_str(), self.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(tmpl.c_str());
    return Error{"cannot install the update: " + why};
  }
  return {};
}

// Update check, download (verified with the configured minisign key) and install.
class UpdaterPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "updater"; }

  bool invoke(App& app, CommandCall& call) override {
    const std::string_view cmd = call.command;
    if (cmd == "check") {
      const long timeout = call.args.value("timeout", 0L);
      std::vector<std::pair<std::string, std::string>> headers;
      if (call.args.contains("headers") && call.args["headers"].is_array()) {
        for (const Json& h : call.args["headers"]) headers.emplace_back(h.at(0).get<std::string>(), h.at(1).get<std::string>());
      }
      app.workers().submit([this, &app, timeout, headers, reply = call.reply] { reply(check(app, timeout, headers)); });
      return true;
    }
    if (cmd == "download" || cmd == "install" || cmd == "download_and_install") {
      const uint64_t rid = call.args.at("rid").get<uint64_t>();
      const bool download = cmd != "install", install = cmd != "download";
      app.run_io(call.reply, [this, &app, rid, download, install]() -> Result<void> {
        if (download) {
          if (auto r = fetch_package(app, rid); !r) return r;
        }
        if (install) return install_package(app, rid);
        return {};
      });
      return true;
    }
    return false;
  }

 private:
  Result<std::string> check(App& app, long timeout_ms, std::vector<std::pair<std::string, std::string>> headers) {
    const AppContext& c = app.context();
    if (c.updater.endpoints.empty() || c.updater.endpoints[0].empty()) return Error{"no update endpoint configured"};
    const std::string running = c.package.version.to_string();
    HttpRequestSpec spec;
    spec.url = endpoint_url(c.updater.endpoints[0], running);
    spec.timeout_ms = timeout_ms;
    spec.extra_ca_file = c.extra_ca_file;
    spec.headers = std::move(headers);
    spec.headers.emplace_back("Accept", "application/json");
    spec.headers.emplace_back("User-Agent", c.package.crate_name + "/" + running + " updater");
    auto res = http_perform(spec);
    if (!res) return Error{res.error()};
    if (res->status == 204) return std::string("null");
    if (res->status < 200 || res->status > 299) {
      return Error{"update endpoint did not respond with a successful status code (" + std::to_string(res->status) + ")"};
    }
    std::string installed;
    {
      // Once an update is installed, checks do not offer that version (or older) again.
      std::lock_guard lock(mutex_);
      installed = installed_version_;
    }
    auto offer = parse_update_manifest(res->body, running, installed, kTargetKey);
    if (!offer) return Error{offer.error()};
    if (!*offer) return std::string("null");
    const auto& [version, url, signature, manifest] = **offer;
    const uint64_t rid = add(Update{version, url, signature, {}});
    Json out{{"rid", rid}, {"currentVersion", running}, {"version", version}, {"rawJson", manifest}};
    if (auto d = string_member(manifest, "pub_date")) out["date"] = *d;
    if (auto n = string_member(manifest, "notes")) out["body"] = *n;
    return dump_json(out);
  }

  Result<void> fetch_package(App& app, uint64_t rid) {
    Update update;
    if (!get(rid, update)) return Error{"update not found"};
    const AppContext& c = app.context();
    if (c.updater.pubkey.empty()) return Error{"no update public key is configured"};
    HttpRequestSpec spec;
    spec.url = update.url;
    spec.extra_ca_file = c.extra_ca_file;
    // No overall time-out (a large package on a slow line still completes), but a stalled one ends in
    // an error instead of holding the updater in "downloading" for the life of the page.
    spec.idle_timeout_s = kDownloadIdleTimeoutS;
    spec.headers = {{"Accept", "application/octet-stream"},
                    {"User-Agent", c.package.crate_name + "/" + c.package.version.to_string() + " updater"}};
    auto res = http_perform(spec);
    if (!res) return Error{res.error()};
    if (res->status < 200 || res->status > 299) {
      return Error{"download request failed with status: " + std::to_string(res->status)};
    }
    if (auto v = minisign_verify_base64(c.updater.pubkey, update.signature, res->body); !v) return v;
    std::lock_guard lock(mutex_);
    updates_[rid].package = std::move(res->body);
    return {};
  }

  Result<void> install_package(App& app, uint64_t rid) {
    Update update;
    if (!get(rid, update)) return Error{"update not found"};
    if (update.package.empty()) return Error{"the update has not been downloaded"};
    auto exe = executable_from_package(update.package);
    if (!exe) return Error{exe.error()};
    if (auto r = replace_executable(app.launch().executable, *exe); !r) return r;
    std::lock_guard lock(mutex_);
    installed_version_ = update.version;
    updates_.erase(rid);
    return {};
  }

  uint64_t add(Update u) {
    std::lock_guard lock(mutex_);
    updates_[next_] = std::move(u);
    return next_++;
  }
  bool get(uint64_t rid, Update& out) {
    std::lock_guard lock(mutex_);
    const auto it = updates_.find(rid);
    if (it == updates_.end()) return false;
    out = it->second;
    return true;
  }

  std::mutex mutex_;
  std::map<uint64_t, Update> updates_;
  std::string installed_version_;
  uint64_t next_ = 1;
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace sundew
