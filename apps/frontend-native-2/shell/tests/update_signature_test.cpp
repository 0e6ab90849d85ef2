// Update packages as the local updates service signs them: the manifest carries base64 of the whole
// minisign signature file (prehashed form), the build setting carries base64 of the public key file.
// The fixture folder's signature is what the service's signer makes of its package with its throwaway
// key; the service's own tests check that it still makes exactly that.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/text.h"
#include "plugins/updater/minisign.h"
#include "plugins/updater/package.h"

namespace sundew {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(SUNDEW_FIXTURES) + "/update-package/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

struct Published {
  std::string public_key_setting = base64_encode(fixture("minisign.pub"));
  std::string signature = trimmed(fixture("signature.b64"));
  std::string package = fixture("package.tar.gz");
};

TEST(UpdateSignature, AcceptsWhatTheUpdatesServicePublishes) {
  const Published p;
  EXPECT_TRUE(minisign_verify_base64(p.public_key_setting, p.signature, p.package));
  auto exe = executable_from_package(p.package);
  ASSERT_TRUE(exe) << exe.error();
  EXPECT_EQ(*exe, "#!/bin/sh\necho new\n");
}

TEST(UpdateSignature, RefusesAPublishedSignatureThatDoesNotFit) {
  const Published p;
  std::string flipped = p.package;
  flipped[flipped.size() / 2] ^= 0x01;
  std::string signature_file;
  ASSERT_TRUE(base64_decode(p.signature, signature_file));
  std::string other_comment = signature_file;
  other_comment.replace(other_comment.find("0.4.79"), 6, "0.4.80");
  // The public key file of another signer with the same key id.
  std::string other_key = fixture("minisign.pub");
  const size_t key_line = other_key.find('\n') + 1;
  std::string raw;
  ASSERT_TRUE(base64_decode(trimmed(other_key.substr(key_line)), raw));
  raw[20] ^= 0x40;
  other_key = other_key.substr(0, key_line) + base64_encode(raw) + "\n";
  struct Case {
    const char* name;
    std::string key, signature, package;
  };
  const Case cases[] = {
      {"ChangedPackage", p.public_key_setting, p.signature, flipped},
      {"ChangedTrustedComment", p.public_key_setting, base64_encode(other_comment), p.package},
      {"OtherPublicKey", base64_encode(other_key), p.signature, p.package},
      {"SignatureLineInsteadOfFile", p.public_key_setting, std::string(signature_file.substr(
                                                               signature_file.find('\n') + 1, 100)), p.package},
      {"KeyLineInsteadOfFile", trimmed(fixture("minisign.pub").substr(key_line)), p.signature, p.package},
      {"EmptySignature", p.public_key_setting, "", p.package},
  };
  for (const Case& c : cases) EXPECT_FALSE(minisign_verify_base64(c.key, c.signature, c.package)) << c.name;
}

}  // namespace
}  // namespace sundew
