// Attempts to get past the HTTP, opener and file-system scopes.
#include <gtest/gtest.h>

#include <unistd.h>

#include "context/permissions.h"
#include "plugins/fs/fs_scope.h"
#include "plugins/opener/mailto.h"
#include "web_fixture.h"

namespace sundew {
namespace {

namespace fs = std::filesystem;

TEST(ScopeBypass, SchemeTricksOnTheBuildScopes) {
  const Scope& http = permission_lists().command_scopes.at(1);
  const Scope& opener = permission_lists().global_scopes.at("opener");
  struct Case {
    std::string url;
    bool http, opener;
  };
  const Case cases[] = {
      {"hTTpS://example.com/", true, true},                 // schemes compare without case
      {"https://app.example@evil.test/", true, true},       // user-info is still https: the scheme decides
      {"http://app.example@evil.test/", false, true},
      {"https:/example.com/", false, false},                // one slash short of the pattern
      {"https:example.com", false, false},
      {"https%3A//example.com/", false, false},             // an encoded colon is no scheme
      {"https&#58;//example.com/", false, false},
      {"javascript://https://example.com/%0Aalert(1)", false, false},
      {"JaVaScRiPt:alert(1)", false, false},
      {" https://example.com/", false, false},              // leading space
      {"\thttps://example.com/", false, false},
      {"java\tscript:alert(1)", false, false},
      {std::string("https://example.com/\0x", 21), false, false},
      {"https://example.com/\x7F", false, false},
      {"\xC2\xA0https://example.com/", false, false},        // a no-break space before the scheme
      {"\xEF\xBC\xA8ttps://example.com/", false, false},     // a full-width letter in the scheme
      {"file://localhost/etc/passwd", false, false},
      {"FILE:///etc/passwd", false, false},
      {"vbscript:msgbox(1)", false, false},
      {"data:text/html;base64,PHNjcmlwdD4=", false, false},
      {"blob:app://localhost/1", false, false},
      {"app://localhost/", false, false},
      {"ftp://example.com/", false, false},
      {"mailto:", false, true},
      {"MAILTO:x@example.com", false, true},
      {"tel:1", false, true},
      {":https://example.com/", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(url_in_scope(http, c.url), c.http) << "http " << c.url;
    EXPECT_EQ(url_in_scope(opener, c.url), c.opener) << "opener " << c.url;
  }
}

TEST(ScopeBypass, MailLinksThatAttachFilesAreRefused) {
  struct Case {
    std::string url;
    bool attaches;
  };
  const Case cases[] = {
      {"mailto:a@example.com?attach=/home/u/.ssh/id_ed25519", true},
      {"mailto:a@example.com?subject=hi&attachment=file:///etc/passwd", true},
      {"MAILTO:a@example.com?ATTACH=x", true},
      {"mailto:a@example.com?subject=x;attach=y", true},
      {"mailto:a@example.com?subject=x?attach=y", true},
      {"mailto:a@example.com?att%61ch=y", true},             // an encoded letter in the name
      {"mailto:a@example.com?%20attach%20=y", true},         // spaces around it
      {"mailto:a@example.com?body=x&attach", true},          // without a value
      {"mailto:?to=a@example.com&attachment=x", true},
      {"mailto:a@example.com", false},
      {"mailto:a@example.com?subject=attach&body=attachment", false},  // the word as a value
      {"mailto:a@example.com?attached=x&xattach=y", false},
      {"mailto:a@example.com#attach=x", false},
      {"mailto:attach@example.com", false},
      {"https://example.com/?attach=x", false},
      {"tel:1?attach=x", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(mailto_attaches_files(c.url), c.attaches) << c.url;
}

// A scope narrowed to one host: what a user-info or host-suffix trick must not reach.
TEST(ScopeBypass, UserInfoAndHostTricksOnAHostScope) {
  const Scope one_host{{{"url", "https://app.example/*"}}, {}};
  struct Case {
    std::string url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://app.example/", true},
      {"https://app.example/a/@evil.test", true},       // "@" in the path names no other host
      {"HTTPS://app.example/x", true},
      {"https://app.example@evil.test/", false},
      {"https://app.example:443@evil.test/", false},
      {"https://app.example%2F@evil.test/", false},
      {"https://app.example%2f.evil.test/", false},
      {"https://app.example\\@evil.test/", false},
      {"https://app.example.evil.test/", false},
      {"https://app.exampleevil.test/", false},
      {"https://evil.test/https://app.example/", false},
      {"https://evil.test/?https://app.example/", false},
      {"https://evil.test#https://app.example/", false},
      {"https://user:pass@app.example@evil.test/", false},
      {"https://app.example /", false},
      {"http://app.example/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(url_in_scope(one_host, c.url), c.allowed) << c.url;
}

class FsScopeBypass : public ::testing::Test {
 protected:
  void SetUp() override {
    downloads_ = dir_.path() / "Downloads";
    fs::create_directories(downloads_ / "sub");
    dir_.write("outside/secret.txt", "s");
    dir_.write("Downloads-evil/x.md", "e");
    const auto link = [&](const fs::path& target, const char* name) {
      ASSERT_EQ(symlink(target.c_str(), (downloads_ / name).c_str()), 0) << name;
    };
    link(dir_.path() / "outside/secret.txt", "out");
    link(downloads_ / "out", "chain");                        // a link to a link that leaves
    link("../outside/secret.txt", "relative-out");
    link("..", "up");
    link(dir_.path() / "outside/not-yet.txt", "dangling-out"); // the target does not exist yet
    link(downloads_, "self");
    link(downloads_ / "sub", "sub-link");
  }
  Result<fs::path> resolve(std::string_view path, std::optional<int> base = kDownloadBaseDir) {
    return resolve_scoped_path(permission_lists().global_scopes.at("fs"), downloads_, path, base);
  }
  testing::TempDir dir_;
  fs::path downloads_;
};

TEST_F(FsScopeBypass, LinksSeparatorsAndCaseStayInside) {
  struct Case {
    std::string path;
    std::optional<int> base;
  };
  const std::vector<Case> refused = {
      {"chain", kDownloadBaseDir},
      {"relative-out", kDownloadBaseDir},
      {"up", kDownloadBaseDir},
      {"up/outside/secret.txt", kDownloadBaseDir},
      {"dangling-out", kDownloadBaseDir},
      {"self/sub/x.md", kDownloadBaseDir},
      {"sub-link/x.md", kDownloadBaseDir},
      {"sub//x.md", kDownloadBaseDir},
      {"sub/./x.md", kDownloadBaseDir},
      {"x.md/..", kDownloadBaseDir},
      {"../Downloads-evil/x.md", kDownloadBaseDir},
      {"//etc/passwd", kDownloadBaseDir},
      {"", std::nullopt},
      {(downloads_ / "up" / "outside" / "secret.txt").string(), std::nullopt},
      {(downloads_ / "chain").string(), std::nullopt},
      {(dir_.path() / "downloads" / "x.md").string(), std::nullopt},  // paths compare with case
      {(dir_.path() / "DOWNLOADS" / "x.md").string(), std::nullopt},
      {(dir_.path() / "Downloads-evil" / "x.md").string(), std::nullopt},
      {(dir_.path() / "." / "Downloads" / "x.md").string(), std::nullopt},
      {"$DOWNLOAD/x.md", std::nullopt},
  };
  for (const Case& c : refused) {
    auto r = resolve(c.path, c.base);
    EXPECT_FALSE(r) << c.path << " resolved to " << (r ? r->string() : "");
  }
  // Encoded or foreign separators are plain characters of one name in Downloads.
  for (const std::string name : {"a%2Fb.md", "a%2e%2e%2fb.md", "a\\b.md", "..\\x.md", "a\xE2\x88\x95" "b.md"}) {
    auto r = resolve(name);
    ASSERT_TRUE(r) << name << ": " << r.error();
    EXPECT_EQ(r->parent_path(), fs::weakly_canonical(downloads_)) << name;
    EXPECT_EQ(r->filename().string(), name);
  }
}

}  // namespace
}  // namespace sundew
