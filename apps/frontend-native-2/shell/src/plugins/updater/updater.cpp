#include "plugins/plugins.h"

namespace sundew {

namespace {
class UpdaterPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "updater"; }
};
}  // namespace

std::unique_ptr<Plugin> make_updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace sundew
