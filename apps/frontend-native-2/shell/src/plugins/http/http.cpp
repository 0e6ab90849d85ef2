/*
 * Runs the page's HTTP requests in steps, tied together by a numeric id. "fetch" checks the
 * address against the scope, stores the configuration and answers the id; "fetch_send" performs
 * the request on a worker and answers status and headers; "fetch_read_body" hands out the body and
 * forgets the request. "fetch_cancel" only raises a flag that the transfer was given. Requests are
 * shared pointers, so one removed from the table lives on while a worker still uses it.
 */
#include <atomic>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "context/permissions.h"
#include "core/http_client.h"
#include "core/json_util.h"
#include "plugins/plugins.h"

namespace sundew {

namespace {

// One request: its configuration until sent, then its response until the body is read.
struct Request {
  HttpRequestSpec spec;
  // Atomic because invoke sets it while a worker may be inside http_perform with its address.
  std::atomic<bool> cancelled{false};
  HttpResult response;
};

// HTTP requests for the page through libcurl, limited to the command scope ("https://*").
class HttpPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "http"; }

  Result<void> initialize(App& app) override {
    extra_ca_file_ = app.context().extra_ca_file;
    return {};
  }

  bool invoke(App& app, CommandCall& call) override {
    const std::string_view cmd = call.command;
    if (cmd == "fetch") {
      const Json& config = call.args.at("clientConfig");
      auto request = std::make_shared<Request>();
      HttpRequestSpec& spec = request->spec;
      spec.method = config.value("method", std::string("GET"));
      spec.url = config.at("url").get<std::string>();
      spec.extra_ca_file = extra_ca_file_;
      // Checked before the request is stored, so a refused address never gets an id.
      if (!scope_allows(call, spec.url)) {
        call.reply(Error{"url not allowed on the configured scope: " + spec.url});
        return true;
      }
      // Each header is a [name, value] pair; appending them keeps their order and any repeated
      // names.
      if (config.contains("headers") && config["headers"].is_array()) {
        for (const Json& h : config["headers"]) spec.headers.emplace_back(h.at(0).get<std::string>(), h.at(1).get<std::string>());
      }
      if (config.contains("data") && !config["data"].is_null()) {
        auto bytes = bytes_from_json(config["data"]);
        if (!bytes) {
          call.reply(Error{bytes.error()});
          return true;
        }
        spec.body = std::move(*bytes);
      }
      if (config.contains("connectTimeout") && config["connectTimeout"].is_number()) {
        spec.connect_timeout_ms = config["connectTimeout"].get<long>();
      }
      // Nothing has been sent yet; the answer is just the id, for example "1" for the first
      // request.
      call.reply(std::to_string(add(std::move(request))));
      return true;
    }
    const uint64_t rid = call.args.at("rid").get<uint64_t>();
    // Also fails for an id whose body was already read or whose transfer failed, as both remove
    // the entry.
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
      // The reply function and the shared pointer are copied into the task, because it can run
      // after invoke has returned.
      app.workers().submit([this, request, rid, reply = call.reply] {
        auto r = http_perform(request->spec, &request->cancelled);
        if (!r) {
          remove(rid);
          reply(Error{r.error()});
          return;
        }
        // Stored before the reply goes out, so the body is in place when the page, having received
        // the head, asks for it.
        request->response = std::move(*r);
        const HttpResult& res = request->response;
        Json head{{"status", res.status}, {"statusText", res.status_text}, {"url", res.final_url},
                  {"headers", Json::array()}, {"rid", rid}};
        for (const auto& [k, v] : res.headers) head["headers"].push_back(Json::array({k, v}));
        reply(dump_json(head));
      });
      return true;
    }
    if (cmd == "fetch_read_body") {
      // The body can be read once; the local pointer keeps the response alive after the entry is
      // gone.
      remove(rid);
      call.reply(dump_json(bytes_to_json(request->response.body)));
      return true;
    }
    return false;
  }

 private:
  static bool scope_allows(const CommandCall& call, const std::string& url) {
    if (!call.command_scope) return false;
    // The global scope can only narrow: without a command scope everything is refused, and with
    // both, each must allow the address.
    if (call.global_scope && !url_in_scope(*call.global_scope, url)) return false;
    return url_in_scope(*call.command_scope, url);
  }

  uint64_t add(std::shared_ptr<Request> r) {
    std::lock_guard lock(mutex_);
    requests_[next_] = std::move(r);
    // Ids count up from 1 and are not reused, so an old id cannot reach a newer request.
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
  // Guards requests_ and next_, which invoke and the worker tasks both use.
  std::mutex mutex_;
  std::map<uint64_t, std::shared_ptr<Request>> requests_;
  uint64_t next_ = 1;
};

}  // namespace

std::unique_ptr<Plugin> make_http_plugin() { return std::make_unique<HttpPlugin>(); }

}  // namespace sundew
