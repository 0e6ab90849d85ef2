// libFuzzer target: any request address of the own scheme gets an answer without a crash, and
// a successful answer carries the bytes of a file of the table, never anything else.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../web_fixture.h"
#include "webview/asset_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const sundew::testing::FixtureTable fixture = sundew::testing::build_fixture();
  static const sundew::EmbeddedFiles files = fixture.files();
  const std::string_view tail(reinterpret_cast<const char*>(data), size);
  const std::string uri = "app://localhost/" + std::string(tail);

  (void)sundew::asset_key(sundew::request_path(tail, "app://localhost"));
  const sundew::AssetResponse response = sundew::serve_asset(files, uri, "app://localhost");
  if (response.status != 200) return 0;
  const std::string body(response.bytes().begin(), response.bytes().end());
  for (const auto& [rel, content] : sundew::testing::fixture_files()) {
    if (content == body) return 0;
  }
  std::abort();
}
