/*
 * Builds a list of core plug-ins that carry only a name and add no command handling of their own.
 */
#include "plugins/plugins.h"

namespace sundew {

namespace {
class NamedCorePlugin final : public Plugin {
 public:
  explicit NamedCorePlugin(std::string_view name) : name_(name) {}
  std::string_view name() const override { return name_; }

 private:
  // A view, not a copy: the text must outlive the plug-in, as the string literals below do.
  std::string_view name_;
};
}  // namespace

std::vector<std::unique_ptr<Plugin>> make_core_plugins() {
  std::vector<std::unique_ptr<Plugin>> out;
  for (std::string_view n : {"path", "event", "window", "webview", "app", "resources", "image", "menu", "tray"}) {
    out.push_back(std::make_unique<NamedCorePlugin>(n));
  }
  return out;
}

}  // namespace sundew
