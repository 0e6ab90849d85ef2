#include "plugins/plugins.h"

namespace sundew {

namespace {
class HttpPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "http"; }
};
}  // namespace

std::unique_ptr<Plugin> make_http_plugin() { return std::make_unique<HttpPlugin>(); }

}  // namespace sundew
