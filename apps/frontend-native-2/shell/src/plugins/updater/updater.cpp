#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "core/http_client.h"
#include "core/json_util.h"
#include "core/text.h"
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
// A download that trickles a byte now and then still ends.
constexpr long kDownloadDeadlineMs = 30L * 60 * 1000;
constexpr std::string_view kInsecureEndpoint = "The configured updater endpoint must use a secure protocol like `https`.";

// What an endpoint offered: the same version, address and signature make the same offer.
struct Offer {
  std::string version;
  std::string url;
  std::string signature;
  bool operator==(const Offer&) const = default;
};

// An update found by a check, then its verified package.
struct Update {
  Offer offer;
  std::string package;  // set once downloaded and verified
  bool downloading = false;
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
    if (!ascii_lower(c.updater.endpoints[0]).starts_with("https://")) return Error{std::string(kInsecureEndpoint)};
    const std::string running = c.package.version.to_string();
    HttpRequestSpec spec;
    spec.url = endpoint_url(c.updater.endpoints[0], running);
    spec.timeout_ms = timeout_ms;
    spec.max_body_bytes = c.updater.max_manifest_bytes;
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
    auto parsed = parse_update_manifest(res->body, running, installed, kTargetKey);
    if (!parsed) return Error{parsed.error()};
    if (!*parsed) return std::string("null");
    const UpdateOffer& found = **parsed;
    const auto rid = take_offer(Offer{found.version, found.url, found.signature});
    if (!rid) return std::string("null");
    Json out{{"rid", *rid}, {"currentVersion", running}, {"version", found.version}, {"rawJson", found.manifest}};
    if (auto d = string_member(found.manifest, "pub_date")) out["date"] = *d;
    if (auto n = string_member(found.manifest, "notes")) out["body"] = *n;
    return dump_json(out);
  }

  // The entry of an offer: the pending one when the endpoint offers the same again (so a package is
  // fetched once per offer), else a new one that replaces entries of earlier offers. Nothing when this
  // offer's package was refused or could not be installed: that failure was reported once already.
  std::optional<uint64_t> take_offer(const Offer& offer) {
    std::lock_guard lock(mutex_);
    if (refused_ && *refused_ == offer) return std::nullopt;
    for (const auto& [rid, update] : updates_) {
      if (update.offer == offer) return rid;
    }
    updates_.clear();
    updates_[next_] = Update{offer, {}, false};
    return next_++;
  }

  // Forgets an entry whose package will not be installed, and its offer until the endpoint offers another.
  Error refuse(uint64_t rid, const Offer& offer, Error why) {
    std::lock_guard lock(mutex_);
    updates_.erase(rid);
    refused_ = offer;
    return why;
  }

  Result<void> fetch_package(App& app, uint64_t rid) {
    Offer offer;
    {
      std::lock_guard lock(mutex_);
      const auto it = updates_.find(rid);
      if (it == updates_.end()) return Error{"update not found"};
      if (!it->second.package.empty()) return {};  // downloaded and verified already
      if (it->second.downloading) return Error{"the update is being downloaded already"};
      it->second.downloading = true;
      offer = it->second.offer;
    }
    bool over_bound = false;
    auto fetched = download(app, offer, over_bound);
    // A package over the bound will be as long next time: refused like a package that fails its checks.
    if (!fetched && over_bound) return refuse(rid, offer, Error{fetched.error()});
    if (!fetched) {
      // The transfer failed (not the package): a later check may try the same offer again.
      std::lock_guard lock(mutex_);
      if (const auto it = updates_.find(rid); it != updates_.end()) it->second.downloading = false;
      return Error{fetched.error()};
    }
    const AppContext& c = app.context();
    auto trusted = minisign_verify_base64(c.updater.pubkey, offer.signature, *fetched);
    if (!trusted) return refuse(rid, offer, Error{trusted.error()});
    if (auto named = check_signed_package(*trusted, offer.url, offer.version); !named) {
      return refuse(rid, offer, Error{named.error()});
    }
    std::lock_guard lock(mutex_);
    const auto it = updates_.find(rid);
    if (it == updates_.end()) return Error{"update not found"};  // a newer offer came meanwhile
    it->second.package = std::move(*fetched);
    it->second.downloading = false;
    return {};
  }

  // The package's bytes, or why none came (a failed transfer, an error status, or a package over the
  // bound, which sets over_bound).
  Result<std::string> download(App& app, const Offer& offer, bool& over_bound) {
    const AppContext& c = app.context();
    if (c.updater.pubkey.empty()) return Error{"no update public key is configured"};
    HttpRequestSpec spec;
    spec.url = offer.url;
    spec.extra_ca_file = c.extra_ca_file;
    // A large package on a slow line still completes; one that stalls or never ends fails instead of
    // holding the updater in "downloading" for the life of the page.
    spec.idle_timeout_s = kDownloadIdleTimeoutS;
    spec.timeout_ms = kDownloadDeadlineMs;
    spec.max_body_bytes = c.updater.max_package_bytes;
    spec.headers = {{"Accept", "application/octet-stream"},
                    {"User-Agent", c.package.crate_name + "/" + c.package.version.to_string() + " updater"}};
    auto res = http_perform(spec);
    if (!res) {
      over_bound = res.error() == over_bound_message(spec);
      return Error{res.error()};
    }
    if (res->status < 200 || res->status > 299) {
      return Error{"download request failed with status: " + std::to_string(res->status)};
    }
    return std::move(res->body);
  }

  Result<void> install_package(App& app, uint64_t rid) {
    Update update;
    {
      // The entry goes either way: installed, or refused until another offer comes.
      std::lock_guard lock(mutex_);
      const auto it = updates_.find(rid);
      if (it == updates_.end()) return Error{"update not found"};
      if (it->second.package.empty()) return Error{"the update has not been downloaded"};
      update = std::move(it->second);
      updates_.erase(it);
    }
    auto exe = executable_from_package(update.package);
    update.package.clear();
    update.package.shrink_to_fit();
    if (!exe) return refuse(rid, update.offer, Error{exe.error()});
    if (auto r = replace_executable(app.launch().executable, *exe); !r) return refuse(rid, update.offer, Error{r.error()});
    std::lock_guard lock(mutex_);
    installed_version_ = update.offer.version;
    return {};
  }

  std::mutex mutex_;
  std::map<uint64_t, Update> updates_;
  std::optional<Offer> refused_;
  std::string installed_version_;
  uint64_t next_ = 1;
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace sundew
