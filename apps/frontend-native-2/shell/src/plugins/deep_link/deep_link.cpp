#include "plugins/plugins.h"

namespace sundew {

namespace {
class DeepLinkPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "deep-link"; }
};
}  // namespace

std::unique_ptr<Plugin> make_deep_link_plugin() { return std::make_unique<DeepLinkPlugin>(); }

}  // namespace sundew
