#include "plugins/plugins.h"

#include "app/app.h"

namespace sundew {

namespace {
class AuthClientPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "clerk"; }
  Result<void> initialize(App& app) override {
    if (app.context().publishable_key.empty()) return Error{"Clerk: Missing publishable_key"};
    return {};
  }
};
}  // namespace

std::unique_ptr<Plugin> make_auth_client_plugin() { return std::make_unique<AuthClientPlugin>(); }

}  // namespace sundew
