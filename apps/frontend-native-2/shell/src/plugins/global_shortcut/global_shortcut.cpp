#include "plugins/plugins.h"

namespace sundew {

namespace {
class GlobalShortcutPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "global-shortcut"; }
};
}  // namespace

std::unique_ptr<Plugin> make_global_shortcut_plugin() { return std::make_unique<GlobalShortcutPlugin>(); }

}  // namespace sundew
