#pragma once
// minisign signatures (Ed25519, plain "Ed" or BLAKE2b-prehashed "ED") checked with libsodium.
#include <string>
#include <string_view>

#include "core/result.h"

namespace sundew {

// Verifies data against a signature file's text with a public key file's text. The key ids
// must match and the trusted comment's global signature must hold as well; the answer is the
// trusted comment, whose words the signer vouches for.
Result<std::string> minisign_verify(std::string_view public_key_file, std::string_view signature_file,
                                    std::string_view data);

// The same with both texts given as base64 of the files, as the updater's settings and
// manifests carry them.
Result<std::string> minisign_verify_base64(std::string_view public_key_b64, std::string_view signature_b64, std::string_view data);

}  // namespace sundew
