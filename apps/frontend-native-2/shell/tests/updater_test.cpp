// Update packages: minisign signatures, the tarball's executable and version order.
#include <gtest/gtest.h>

#include <sodium.h>

#include <cstdlib>
#include <fstream>

#include "core/text.h"
#include "plugins/updater/minisign.h"
#include "plugins/updater/package.h"
#include "web_fixture.h"

namespace sundew {
namespace {

// A minisign key pair and signatures made the way the minisign tool makes them.
struct Signer {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  // Eight raw bytes, written between the two-letter algorithm mark and the key or signature, so a
  // verifier can match a signature to its key.
  std::string key_id;

  // Each Signer generates a fresh random pair, so two built with the default id share the id but
  // not the key. sodium_init returns 1 when the library was already initialised and -1 on failure,
  // hence the check for 0 or more.
  explicit Signer(std::string id = "\x01\x02\x03\x04\x05\x06\x07\x08") : key_id(std::move(id)) {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
  }
  // The second line encodes 2 + 8 + 32 = 42 bytes: algorithm, key id, public key.
  std::string public_key_file() const {
    return "untrusted comment: minisign public key\n" +
           base64_encode("Ed" + key_id + std::string(reinterpret_cast<const char*>(pk), sizeof pk)) + "\n";
  }
  // Produces the four-line signature file from two signatures by the same key. The first covers
  // the data, or its hash when prehashed; the second covers the first signature together with the
  // trusted comment, which ties that comment to this package.
  std::string sign(std::string_view data, bool prehashed = true, std::string trusted = "timestamp:1\tfile:pkg") const {
    std::string message(data);
    if (prehashed) {
      unsigned char hash[crypto_generichash_BYTES_MAX];
      // BLAKE2b without a key at its full 64-byte length. The hash then replaces the data as the
      // signed message.
      crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
      message.assign(reinterpret_cast<const char*>(hash), sizeof hash);
    }
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
    const std::string sig_s(reinterpret_cast<const char*>(sig), sizeof sig);
    // The raw 64 signature bytes come first, then the comment text without its "trusted comment: "
    // label. Changing either one breaks the second signature.
    const std::string global_input = sig_s + trusted;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                         global_input.size(), sk);
    // "ED" marks a signature over the hash and "Ed" one over the data itself. The public key file
    // carries "Ed" in both cases, so a verifier has to choose the mode from the signature.
    return "untrusted comment: signature from minisign secret key\n" +
           base64_encode((prehashed ? "ED" : "Ed") + key_id + sig_s) + "\ntrusted comment: " + trusted + "\n" +
           base64_encode(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
  }
};

TEST(Minisign, AcceptsGenuineSignatures) {
  const Signer s;
  const std::string data = "package bytes \x00\x01" + std::string(1000, 'z');
  EXPECT_TRUE(minisign_verify(s.public_key_file(), s.sign(data, true), data));
  EXPECT_TRUE(minisign_verify(s.public_key_file(), s.sign(data, false), data));
  EXPECT_TRUE(minisign_verify_base64(base64_encode(s.public_key_file()), base64_encode(s.sign(data)), data));
  // On success the result holds the trusted comment, without its label, so the caller can go on to
  // check the file name signed in it.
  auto trusted = minisign_verify(s.public_key_file(), s.sign(data, true, "timestamp:7\tfile:app-1.2.3.tar.gz"), data);
  ASSERT_TRUE(trusted) << trusted.error();
  EXPECT_EQ(*trusted, "timestamp:7\tfile:app-1.2.3.tar.gz") << "the verified trusted comment";
}

TEST(SignedPackage, TheSignedNameMustBeThePackageOfTheOfferedVersion) {
  const std::string url = "https://u.example/packages/sundew-notes-0.4.79-linux-x86_64.tar.gz";
  struct Case {
    const char* name;
    std::string comment, url, version;
    bool accepted;
  };
  // A package is accepted when the signed file field equals the last path segment of the address,
  // percent-decoded and without query or fragment, and that name contains the offered version as a
  // whole. So "sundew%20notes" matches "sundew notes", while 0.4.79 is not found in 0.4.790 or
  // 0.4.79.1.
  const Case cases[] = {
      {"Genuine", "timestamp:1\tfile:sundew-notes-0.4.79-linux-x86_64.tar.gz", url, "0.4.79", true},
      {"FileFieldFirst", "file:sundew-notes-0.4.79-linux-x86_64.tar.gz\ttimestamp:1", url, "0.4.79", true},
      {"EncodedAddress", "timestamp:1\tfile:sundew notes_0.5.0_amd64.tar.gz",
       "https://u.example/p/sundew%20notes_0.5.0_amd64.tar.gz?x=1#f", "0.5.0", true},
      {"PrereleaseVersion", "timestamp:1\tfile:app_1.0.0-beta.2_amd64.tar.gz", "https://u/app_1.0.0-beta.2_amd64.tar.gz",
       "1.0.0-beta.2", true},
      {"OlderPackageRelabelled", "timestamp:1\tfile:sundew-notes-0.1.0-linux-x86_64.tar.gz",
       "https://u/packages/sundew-notes-0.1.0-linux-x86_64.tar.gz", "0.4.79", false},
      {"AnotherFileName", "timestamp:1\tfile:sundew-notes-0.4.79-linux-x86_64.tar.gz",
       "https://u/packages/other-0.4.79-linux-x86_64.tar.gz", "0.4.79", false},
      {"LongerVersionInName", "timestamp:1\tfile:app-0.4.790.tar.gz", "https://u/app-0.4.790.tar.gz", "0.4.79", false},
      {"FourPartVersionInName", "timestamp:1\tfile:app-0.4.79.1.tar.gz", "https://u/app-0.4.79.1.tar.gz", "0.4.79", false},
      {"NoVersionInName", "timestamp:1\tfile:app.tar.gz", "https://u/app.tar.gz", "0.4.79", false},
      {"NoFileField", "timestamp:1", url, "0.4.79", false},
      {"EmptyFileField", "timestamp:1\tfile:", "https://u/", "0.4.79", false},
      {"NameInAQueryOnly", "timestamp:1\tfile:sundew-notes-0.4.79-linux-x86_64.tar.gz",
       "https://u/download?f=sundew-notes-0.4.79-linux-x86_64.tar.gz", "0.4.79", false},
  };
  for (const Case& c : cases) {
    auto r = check_signed_package(c.comment, c.url, c.version);
    // The error is read only when the check failed, since a successful result holds none.
    EXPECT_EQ(bool(r), c.accepted) << c.name << ": " << (r ? "" : r.error());
  }
  // Name and address agree here, so the refusal comes from the version alone; the message must
  // name both the signed package and the offered version.
  auto refused = check_signed_package("timestamp:1\tfile:sundew-notes-0.1.0-linux-x86_64.tar.gz",
                                      "https://u/sundew-notes-0.1.0-linux-x86_64.tar.gz", "0.4.79");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the update's signed package sundew-notes-0.1.0-linux-x86_64.tar.gz is not version 0.4.79");
}

TEST(Minisign, RefusesEverythingElse) {
  const Signer s;
  const Signer other("\x09\x09\x09\x09\x09\x09\x09\x09");
  // Built with the default id like s, so its signatures pass the key id comparison and must fail
  // on the cryptographic check.
  const Signer same_id_other_key;
  const std::string data = "package";
  std::string tampered_comment = s.sign(data);
  // Both strings are eight characters long, so the file keeps its layout and the signature over
  // the data still holds. Only the second signature can reveal the change.
  tampered_comment.replace(tampered_comment.find("file:pkg"), 8, "file:xyz");
  struct Case {
    const char* name;
    std::string key, sig, data;
  };
  const Case cases[] = {
      {"TamperedData", s.public_key_file(), s.sign(data), "packagE"},
      {"OtherKeyId", s.public_key_file(), other.sign(data), data},
      {"SameIdOtherKey", s.public_key_file(), same_id_other_key.sign(data), data},
      {"TamperedTrustedComment", s.public_key_file(), tampered_comment, data},
      {"GarbageSignature", s.public_key_file(), "nonsense", data},
      {"GarbageKey", "untrusted comment: x\nAAAA\n", s.sign(data), data},
      {"EmptyKey", "", s.sign(data), data},
  };
  for (const Case& c : cases) EXPECT_FALSE(minisign_verify(c.key, c.sig, c.data)) << c.name;
  // The key setting is not base64, so verification must fail at decoding, before any key file is
  // parsed.
  EXPECT_FALSE(minisign_verify_base64("!!", base64_encode(s.sign(data)), data));
}

TEST(UpdatePackage, TakesTheExecutableFromTheTarball) {
  testing::TempDir dir;
  // The literal is split because a hex escape takes every hex digit that follows, and the E of
  // "ELF" would be read as part of it.
  dir.write("pkg/sundew-notes", "\x7f" "ELF new build");
  const std::string archive = (dir.path() / "update.tar.gz").string();
  // With -C the archive entry is named plain "sundew-notes", without the temporary folder's path.
  const std::string cmd = "tar -C " + (dir.path() / "pkg").string() + " -czf " + archive + " sundew-notes";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(archive, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto exe = executable_from_package(bytes);
  ASSERT_TRUE(exe) << exe.error();
  EXPECT_EQ(*exe, "\x7f" "ELF new build");
  // Half of the gzip stream must give an error, not a partial executable.
  EXPECT_FALSE(executable_from_package(bytes.substr(0, bytes.size() / 2))) << "truncated";
  EXPECT_FALSE(executable_from_package("not gzip at all"));
}

TEST(UpdateVersions, OnlyNewerVersionsAreUpdates) {
  struct Case {
    const char* offered;
    bool newer;
  };
  // Compared with 0.4.78. A pre-release sorts before its own release, so 0.4.78-rc.1 is older, yet
  // 1.0.0-beta is newer because the major number decides first.
  for (const Case& c : {Case{"0.4.79", true}, Case{"0.5.0", true}, Case{"1.0.0-beta", true}, Case{"0.4.78", false},
                        Case{"0.4.77", false}, Case{"0.4.78-rc.1", false}}) {
    auto r = is_newer_version(c.offered, "0.4.78");
    ASSERT_TRUE(r) << c.offered;
    EXPECT_EQ(*r, c.newer) << c.offered;
  }
  // A version that cannot be parsed is an error, which differs from a successful result holding
  // false.
  EXPECT_FALSE(is_newer_version("latest", "0.4.78"));
}

// The result has three outcomes: an error for a bad manifest, success with an empty optional when
// there is nothing to offer, and success with an offer.
TEST(UpdateManifest, OffersTheTargetsPackageOfANewerVersion) {
  struct Case {
    const char* body;
    const char* installed;
    const char* version;  // expected offer; "" = nothing offered
  };
  const char* flat = R"({"version":"v0.5.0","url":"https://u/p.tar.gz","signature":"c2ln","notes":"n"})";
  const char* nested = R"({"version":"0.5.0","platforms":{"linux-x86_64":{"url":"https://u/p","signature":"c2ln"}}})";
  // The running version is 0.4.78 throughout, and the third argument is the version already
  // installed. With 0.5.0 installed the same offer is dropped, while with 0.4.90 it still stands.
  // The leading "v" of "v0.5.0" is gone from the offered version.
  for (const Case& c : {Case{flat, "", "0.5.0"}, Case{nested, "", "0.5.0"}, Case{flat, "0.5.0", ""},
                        Case{flat, "0.4.90", "0.5.0"}, Case{R"({"version":"0.4.78","url":"u","signature":"s"})", "", ""}}) {
    auto r = parse_update_manifest(c.body, "0.4.78", c.installed, "linux-x86_64");
    ASSERT_TRUE(r) << c.body << ": " << r.error();
    // First make sure nothing is offered, then skip the rest, because the checks below dereference
    // the inner optional.
    if (*c.version == '\0') {
      EXPECT_FALSE(r->has_value()) << c.body;
      continue;
    }
    ASSERT_TRUE(r->has_value()) << c.body;
    EXPECT_EQ((*r)->version, c.version);
    EXPECT_FALSE((*r)->url.empty());
    EXPECT_EQ((*r)->signature, "c2ln");
  }
}

TEST(UpdateManifest, RefusesManifestsOfAnotherShape) {
  // Each body claims a newer version, lacks a usable one or is not a JSON object, so none may pass
  // as "nothing to offer". The last one is well formed but has no entry for the requested target,
  // which also counts as an error.
  for (const char* body : {"", "[]", "null", "{", R"({"url":"u","signature":"s"})", R"({"version":5,"url":"u","signature":"s"})",
                           R"({"version":"latest","url":"u","signature":"s"})", R"({"version":"0.5.0","url":"u"})",
                           R"({"version":"0.5.0","url":7,"signature":"s"})", R"({"version":"0.5.0","platforms":[1]})",
                           R"({"version":"0.5.0","platforms":{"linux-x86_64":"u"}})",
                           R"({"version":"0.5.0","platforms":{"darwin-aarch64":{"url":"u","signature":"s"}}})"}) {
    EXPECT_FALSE(parse_update_manifest(body, "0.4.78", "", "linux-x86_64")) << body;
  }
}

}  // namespace
}  // namespace sundew
