#include "plugins/plugins.h"

namespace sundew {

namespace {
class StorePlugin final : public Plugin {
 public:
  std::string_view name() const override { return "store"; }
};
}  // namespace

std::unique_ptr<Plugin> make_store_plugin() { return std::make_unique<StorePlugin>(); }

}  // namespace sundew
