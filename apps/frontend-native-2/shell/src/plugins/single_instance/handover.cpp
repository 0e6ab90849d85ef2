/*
 * Writes and reads the message a second launch sends to the running instance, and derives the lock
 * and socket names both must agree on.
 */
#include "plugins/single_instance/handover.h"

#include "core/text.h"

namespace sundew {

std::string encode_handover(std::string_view cwd, const std::vector<std::string>& args) {
  std::string out(cwd);
  for (const std::string& a : args) {
    out += '|';
    out += a;
  }
  // Marks the end of the message: "/tmp" with {"app", "x"} becomes "/tmp|app|x" and a NUL, which
  // the receiver waits for.
  out += '\0';
  return out;
}

Handover decode_handover(std::string_view payload) {
  if (const size_t nul = payload.find('\0'); nul != std::string_view::npos) payload = payload.substr(0, nul);
  const std::string text = utf8_lossy(payload);
  Handover h;
  const auto pieces = split(text, '|');
  h.cwd = std::string(pieces.front());
  for (size_t i = 1; i < pieces.size(); ++i) h.args.emplace_back(pieces[i]);
  return h;
}

std::string lock_name(std::string_view identifier) { return std::string(identifier) + "-sim"; }
std::string socket_name(std::string_view identifier) { return std::string(identifier) + "-sic"; }

}  // namespace sundew
