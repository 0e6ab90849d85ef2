#include <nlohmann/json.hpp>

#include "app/app.h"
#include "core/json_store.h"
#include "core/json_util.h"
#include "core/log.h"
#include "plugins/plugins.h"

namespace sundew {

namespace {

constexpr std::string_view kStoreName = "clerk-store";
constexpr std::string_view kAuthorizationKey = "authorization";

// The authentication-service client: gives the page the publishable key and keeps the
// client authorization value in the store "clerk-store" so that a sign-in survives restarts.
class AuthClientPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "clerk"; }

  Result<void> initialize(App& app) override {
    if (app.context().publishable_key.empty()) return Error{"Clerk: Missing publishable_key"};
    const auto file = app.data_dir() / std::string(kStoreName);
    auto store = open_store(file);
    if (store) {
      store_ = *store;
      return {};
    }
    // An unreadable store only loses the sign-in: start signed out; the next sign-in rewrites the file.
    log_error("clerk-store unreadable, starting signed out: " + store.error());
    store_ = std::make_shared<JsonFileStore>(file);
    return {};
  }

  bool invoke(App& app, CommandCall& call) override {
    if (call.command == "initialize") {
      call.reply(dump_json(Json{{"publishableKey", app.context().publishable_key}}));
      return true;
    }
    if (call.command == "get_client_authorization_header") {
      auto v = store_->get(kAuthorizationKey);
      call.reply(v && v->is_string() ? dump_json(*v) : std::string("null"));
      return true;
    }
    if (call.command == "set_client_authorization_header") {
      const Json& header = call.args.at("header");
      if (header.is_null()) store_->erase(kAuthorizationKey);
      else store_->set(kAuthorizationKey, header.get<std::string>());
      app.run_io(call.reply, [store = store_] { return store->save(); });
      return true;
    }
    return false;
  }

 private:
  std::shared_ptr<JsonFileStore> store_;
};

}  // namespace

std::unique_ptr<Plugin> make_auth_client_plugin() { return std::make_unique<AuthClientPlugin>(); }

}  // namespace sundew
