/*
 * Opens addresses and folders with the desktop's default handler through GIO. An address must pass
 * the global scope and the attachment check before launch_default sees it; a file path is turned
 * into the address of its parent folder. Both ways end in answer(), which turns the result into
 * the page's reply.
 */
#include <gio/gio.h>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "context/permissions.h"
#include "core/gobject_ptr.h"
#include "core/text.h"
#include "plugins/opener/mailto.h"
#include "plugins/plugins.h"

namespace sundew {

namespace {

// Hands an address to the system's default handler.
Result<void> launch_default(const char* uri, std::string_view what) {
  // GLib fills this only on failure; the owning pointer below then frees it.
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &raw)) return {};
  GErrorPtr error(raw);
  return Error{std::string(what) + (error ? error->message : "unknown error")};
}

void answer(CommandCall& call, const Result<void>& r) {
  if (r) call.reply(std::string("null"));
  else call.reply(Error{r.error()});
}

// Opens links with the system's default handler; never through a command line.
class OpenerPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }

  std::string page_script(const App& app) const override { return std::string(app.context().link_interception_script); }

  bool invoke(App&, CommandCall& call) override {
    if (call.command == "open_url") {
      const std::string url = call.args.at("url").get<std::string>();
      // Stands in when no global scope is configured, so the address is still put through the
      // scope check.
      static const Scope kEmpty;
      if (!url_in_scope(call.global_scope ? *call.global_scope : kEmpty, url) || mailto_attaches_files(url)) {
        call.reply(Error{"Not allowed to open url " + url});
        return true;
      }
      answer(call, launch_default(url.c_str(), "Failed to open url: "));
      return true;
    }
    if (call.command == "reveal_item_in_dir") {
      const std::filesystem::path path(call.args.at("path").get<std::string>());
      if (!path.is_absolute()) {
        call.reply(Error{"path must be absolute"});
        return true;
      }
      // The parent folder is opened, not the item: "/home/u/a.txt" opens "/home/u".
      GObjectPtr<GFile> dir(g_file_new_for_path(path.parent_path().c_str()));
      GCharPtr uri(g_file_get_uri(dir.get()));
      answer(call, launch_default(uri.get(), "Failed to reveal item: "));
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace sundew
