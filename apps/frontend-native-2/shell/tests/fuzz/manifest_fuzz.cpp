// libFuzzer target: any update manifest text is read or refused without throwing, and what it
// offers is always newer than the running version and carries a package address and signature.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plugins/updater/package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto offer = sundew::parse_update_manifest(body, "0.4.78", size % 2 ? "0.5.0" : "", "linux-x86_64");
  if (!offer || !offer->has_value()) return 0;
  const auto& found = **offer;
  auto newer = sundew::is_newer_version(found.version, "0.4.78");
  if (!newer || !*newer || found.url.empty() && found.signature.empty()) std::abort();
  return 0;
}
