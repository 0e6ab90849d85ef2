#include "plugins/plugins.h"

#include "app/app.h"

namespace sundew {

namespace {
class OpenerPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  std::string page_script(const App& app) const override { return std::string(app.context().link_interception_script); }
};
}  // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace sundew
