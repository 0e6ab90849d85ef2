#include <curl/curl.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "context/permissions.h"
#include "core/json_util.h"
#include "core/log.h"
#include "core/text.h"
#include "plugins/plugins.h"

namespace sundew {

namespace {

constexpr long kMaxRedirects = 10;
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// One request: its configuration until sent, then its response until the body is read.
struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  long connect_timeout_ms = 0;
  std::atomic<bool> cancelled{false};
  // The response.
  long status = 0;
  std::string status_text;
  std::string final_url;
  std::vector<std::pair<std::string, std::string>> response_headers;
  std::string response_body;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t on_body(char* data, size_t size, size_t n, void* self) {
  static_cast<Request*>(self)->response_body.append(data, size * n);
  return size * n;
}

size_t on_header(char* data, size_t size, size_t n, void* self) {
  auto* r = static_cast<Request*>(self);
  std::string_view line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or a 100 Continue): start its headers afresh.
    r->response_headers.clear();
    const size_t sp1 = line.find(' ');
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    r->status_text = sp2 == std::string_view::npos ? "" : std::string(line.substr(sp2 + 1));
  } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    r->response_headers.emplace_back(ascii_lower(line.substr(0, colon)), std::string(value));
  }
  return size * n;
}

int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Request*>(self)->cancelled.load() ? 1 : 0;
}

// HTTP requests for the page through libcurl, limited to the command scope ("https://*").
class HttpPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "http"; }

  Result<void> initialize(App& app) override {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    extra_ca_file_ = app.context().extra_ca_file;
    return {};
  }

  bool invoke(App& app, CommandCall& call) override {
    const std::string_view cmd = call.command;
    if (cmd == "fetch") {
      const Json& config = call.args.at("clientConfig");
      auto request = std::make_shared<Request>();
      request->method = config.value("method", std::string("GET"));
      request->url = config.at("url").get<std::string>();
      if (!scope_allows(call, request->url)) {
        call.reply(Error{"url not allowed on the configured scope: " + request->url});
        return true;
      }
      if (config.contains("headers") && config["headers"].is_array()) {
        for (const Json& h : config["headers"]) {
          request->headers.emplace_back(h.at(0).get<std::string>(), h.at(1).get<std::string>());
        }
      }
      if (config.contains("data") && !config["data"].is_null()) {
        auto bytes = bytes_from_json(config["data"]);
        if (!bytes) {
          call.reply(Error{bytes.error()});
          return true;
        }
        request->body = std::move(*bytes);
      }
      if (config.contains("connectTimeout") && config["connectTimeout"].is_number()) {
        request->connect_timeout_ms = config["connectTimeout"].get<long>();
      }
      for (const auto& [k, v] : request->headers) {
        if (k.find_first_of("\r\n") != std::string::npos || v.find_first_of("\r\n") != std::string::npos) {
          call.reply(Error{"invalid header " + k});
          return true;
        }
      }
      call.reply(std::to_string(add(std::move(request))));
      return true;
    }
    const uint64_t rid = call.args.at("rid").get<uint64_t>();
    auto request = find(rid);
    if (!request) {
      call.reply(Error{"failed to get resource"});
      return true;
    }
    if (cmd == "fetch_cancel") {
      request->cancelled = true;
      call.reply(std::string("null"));
      return true;
    }
    if (cmd == "fetch_send") {
      app.workers().submit([this, request, rid, reply = call.reply] {
        auto r = perform(*request);
        if (!r) {
          remove(rid);
          reply(Error{r.error()});
          return;
        }
        Json head{{"status", request->status},
                  {"statusText", request->status_text},
                  {"url", request->final_url},
                  {"headers", Json::array()},
                  {"rid", rid}};
        for (const auto& [k, v] : request->response_headers) head["headers"].push_back(Json::array({k, v}));
        reply(dump_json(head));
      });
      return true;
    }
    if (cmd == "fetch_read_body") {
      remove(rid);
      call.reply(dump_json(bytes_to_json(request->response_body)));
      return true;
    }
    return false;
  }

 private:
  static bool scope_allows(const CommandCall& call, const std::string& url) {
    if (!call.command_scope) return false;
    if (call.global_scope && !url_in_scope(*call.global_scope, url)) return false;
    return url_in_scope(*call.command_scope, url);
  }

  Result<void> perform(Request& r) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return Error{"cannot create an HTTP client"};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    if (r.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    if (r.body) {
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body->data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body->size()));
    }
    if (r.connect_timeout_ms > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, r.connect_timeout_ms);
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const auto& [k, v] : r.headers) {
      headers.reset(curl_slist_append(headers.release(), (k + ": " + v).c_str()));
    }
    // Without an explicit type curl would send a form type for a body.
    if (r.body) headers.reset(curl_slist_append(headers.release(), "Expect:"));
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    std::string bundle;
    if (!extra_ca_file_.empty()) {
      // The system's trusted roots plus the configured extra CA.
      bundle = read_file(kSystemBundle) + "\n" + read_file(extra_ca_file_);
      curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_NOCOPY};
      curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &r);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_ABORTED_BY_CALLBACK) return Error{"Request cancelled"};
    if (rc != CURLE_OK) return Error{std::string("error sending request for url (") + r.url + "): " + curl_easy_strerror(rc)};
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    char* effective = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
    r.final_url = effective ? effective : r.url;
    return {};
  }

  uint64_t add(std::shared_ptr<Request> r) {
    std::lock_guard lock(mutex_);
    requests_[next_] = std::move(r);
    return next_++;
  }
  std::shared_ptr<Request> find(uint64_t rid) {
    std::lock_guard lock(mutex_);
    const auto it = requests_.find(rid);
    return it == requests_.end() ? nullptr : it->second;
  }
  void remove(uint64_t rid) {
    std::lock_guard lock(mutex_);
    requests_.erase(rid);
  }

  std::string extra_ca_file_;
  std::mutex mutex_;
  std::map<uint64_t, std::shared_ptr<Request>> requests_;
  uint64_t next_ = 1;
};

}  // namespace

std::unique_ptr<Plugin> make_http_plugin() { return std::make_unique<HttpPlugin>(); }

}  // namespace sundew
