// libFuzzer target: any bytes as a page message must give exactly one answer and never crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "context/permissions.h"
#include "core/json_util.h"
#include "../fake_window.h"

namespace {

// Reads the arguments the way the plug-ins do: typed members and byte values.
class ArgsPlugin final : public sundew::Plugin {
 public:
  std::string_view name() const override { return "fs"; }
  bool invoke(sundew::App&, sundew::CommandCall& call) override { return handle(call); }
  bool handle(sundew::CommandCall& call) {
    const auto path = call.args.at("path").get<std::string>();
    auto bytes = sundew::bytes_from_json(call.args.at("data"));
    call.reply(bytes ? std::to_string(bytes->size() + path.size()) : std::string("null"));
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ArgsPlugin plugin;
  static sundew::testing::FakeWindow window("main");
  static const sundew::CommandRouter router = [] {
    sundew::CommandRouter r{sundew::permission_lists(), "app://localhost", {}, {}, {}};
    r.app_command = [](std::string_view, const sundew::Json&, sundew::Reply&) { return false; };
    r.plugin = [](std::string_view ns) -> sundew::Plugin* { return ns == "fs" ? &plugin : nullptr; };
    r.run = [](sundew::Plugin& p, sundew::CommandCall& call) { return static_cast<ArgsPlugin&>(p).handle(call); };
    return r;
  }();
  int replies = 0;
  sundew::dispatch_message(router, window, std::string_view(reinterpret_cast<const char*>(data), size),
                           [&](sundew::Result<std::string>) { ++replies; }, 1 << 16);
  if (replies != 1) std::abort();
  return 0;
}
