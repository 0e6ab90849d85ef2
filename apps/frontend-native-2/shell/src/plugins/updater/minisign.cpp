/*
 * Verifies a minisign signature over a block of data and returns its trusted comment. The key and
 * signature texts are split into lines and decoded, and their sizes and key ids are checked. Two
 * signatures must then hold: one over the data or its hash, and one over the first signature plus
 * the comment.
 */
#include "plugins/updater/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "core/text.h"

namespace sundew {

namespace {

// Drops blank lines and a trailing carriage return. The views point into text, which must outlive
// them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::string_view line : split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

}  // namespace

Result<std::string> minisign_verify(std::string_view public_key_file, std::string_view signature_file,
                                    std::string_view data) {
  if (sodium_init() < 0) return Error{"cannot initialise the signature library"};
  const auto key_lines = lines_of(public_key_file);
  std::string key;
  // Taking the last line accepts a key with or without its comment line. The 42 bytes are a 2-byte
  // algorithm, an 8-byte key id and a 32-byte key.
  if (key_lines.empty() || !base64_decode(key_lines.back(), key) || key.size() != 42 || key.compare(0, 2, "Ed") != 0) {
    return Error{"invalid public key"};
  }
  const auto sig_lines = lines_of(signature_file);
  if (sig_lines.size() < 4 || !sig_lines[0].starts_with("untrusted comment:") ||
      !sig_lines[2].starts_with("trusted comment: ")) {
    return Error{"invalid signature file"};
  }
  std::string sig, global;
  // The 74 bytes are algorithm (2), key id (8) and signature (64), hence the offset of 10 below.
  if (!base64_decode(sig_lines[1], sig) || sig.size() != 74 || !base64_decode(sig_lines[3], global) ||
      global.size() != crypto_sign_BYTES) {
    return Error{"invalid signature"};
  }
  if (sig.compare(2, 8, key, 2, 8) != 0) return Error{"the signature was made with another key"};
  const auto* pk = reinterpret_cast<const unsigned char*>(key.data() + 10);
  const auto* signature = reinterpret_cast<const unsigned char*>(sig.data() + 10);
  std::string message;
  if (sig.compare(0, 2, "ED") == 0) {
    // The prehashed form signs the 64-byte hash instead of the data.
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    message.assign(reinterpret_cast<const char*>(hash), sizeof hash);
  } else if (sig.compare(0, 2, "Ed") == 0) {
    message.assign(data);
  } else {
    return Error{"unsupported signature algorithm"};
  }
  if (crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                  pk) != 0) {
    return Error{"signature verification failed"};
  }
  const std::string trusted(sig_lines[2].substr(std::strlen("trusted comment: ")));
  // Signing the signature and comment together ties the comment to this signature, so one from
  // another file fails.
  const std::string signed_comment = sig.substr(10) + trusted;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global.data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(),
                                  pk) != 0) {
    return Error{"the trusted comment's signature does not match"};
  }
  return trusted;
}

Result<std::string> minisign_verify_base64(std::string_view public_key_b64, std::string_view signature_b64, std::string_view data) {
  std::string key, sig;
  if (!base64_decode(public_key_b64, key)) return Error{"invalid public key"};
  if (!base64_decode(signature_b64, sig)) return Error{"invalid signature"};
  return minisign_verify(key, sig, data);
}

}  // namespace sundew
