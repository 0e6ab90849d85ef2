// libFuzzer target: any bytes from a second launch decode without a crash, and what they decode
// to survives encoding and decoding again unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plugins/single_instance/handover.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const sundew::Handover first = sundew::decode_handover(std::string_view(reinterpret_cast<const char*>(data), size));
  const sundew::Handover again = sundew::decode_handover(sundew::encode_handover(first.cwd, first.args));
  if (again.cwd != first.cwd || again.args != first.args) std::abort();
  return 0;
}
