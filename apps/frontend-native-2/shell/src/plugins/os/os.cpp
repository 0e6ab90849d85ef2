/*
 * Fills the operating-system values into a script template for the page; the plug-in handles no
 * commands of its own here.
 */
#include "plugins/plugins.h"

#include <sys/utsname.h>

#include <nlohmann/json.hpp>

#include "app/app.h"

namespace sundew {

namespace {

// The values of the page's operating-system object.
Json os_values() {
  // Zeroed first, so the strings are empty if uname fails.
  utsname u{};
  ::uname(&u);
  return Json{{"type", "linux"},     {"platform", "linux"}, {"family", "unix"},
              {"arch", u.machine},   {"version", u.release}, {"eol", "\n"},
              {"exeExtension", ""}};
}

class OsPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "os"; }
  std::string page_script(const App& app) const override {
    std::string script(app.context().os_script_template);
    constexpr std::string_view kSlot = "__SUNDEW_OS_VALUES__";
    const size_t at = script.find(kSlot);
    // Without the slot there is nowhere to put the values, so no script is given.
    if (at == std::string::npos) return {};
    // Non-ASCII characters are escaped and invalid UTF-8 is replaced, so the dump does not throw.
    script.replace(at, kSlot.size(), os_values().dump(-1, ' ', true, Json::error_handler_t::replace));
    return script;
  }
};
}  // namespace

std::unique_ptr<Plugin> make_os_plugin() { return std::make_unique<OsPlugin>(); }

}  // namespace sundew
