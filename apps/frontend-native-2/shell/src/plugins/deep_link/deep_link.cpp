#include "plugins/plugins.h"

namespace sundew {

namespace {

// Deep links: the scheme is registered by the desktop entry; the program acts on no link.
class DeepLinkPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "deep-link"; }
  bool invoke(App&, CommandCall& call) override {
    if (call.command != "get_current") return false;
    call.reply(std::string("null"));
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> make_deep_link_plugin() { return std::make_unique<DeepLinkPlugin>(); }

}  // namespace sundew
