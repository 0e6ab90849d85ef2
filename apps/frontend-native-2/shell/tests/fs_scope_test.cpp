// The Downloads scope of the file-system commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include "context/permissions.h"
#include "plugins/fs/fs_scope.h"
#include "web_fixture.h"

namespace sundew {
namespace {

namespace fs = std::filesystem;

class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    downloads_ = dir_.path() / "Downloads";
    fs::create_directories(downloads_ / "sub");
    dir_.write("outside/secret.txt", "s");
    dir_.write("Downloads/inside.txt", "i");
    ASSERT_EQ(symlink((dir_.path() / "outside/secret.txt").c_str(), (downloads_ / "link-out.txt").c_str()), 0);
    ASSERT_EQ(symlink((downloads_ / "inside.txt").c_str(), (downloads_ / "link-in.txt").c_str()), 0);
    ASSERT_EQ(symlink((dir_.path() / "outside").c_str(), (downloads_ / "dir-out").c_str()), 0);
  }
  Result<fs::path> resolve(std::string_view path, std::optional<int> base = kDownloadBaseDir) {
    return resolve_scoped_path(permission_lists().global_scopes.at("fs"), downloads_, path, base);
  }
  testing::TempDir dir_;
  fs::path downloads_;
};

TEST_F(FsScopeTest, AllowsEntriesDirectlyInDownloads) {
  struct Case {
    std::string path;
    std::optional<int> base;
    std::string expect;  // relative to Downloads
  };
  const std::vector<Case> cases = {
      {"note.md", kDownloadBaseDir, "note.md"},
      {"na me é.md", kDownloadBaseDir, "na me é.md"},
      {"inside.txt", kDownloadBaseDir, "inside.txt"},
      {"link-in.txt", kDownloadBaseDir, "inside.txt"},  // a link that stays inside is followed
      {"", kDownloadBaseDir, ""},                       // the folder itself
  };
  for (const Case& c : cases) {
    auto r = resolve(c.path, c.base);
    ASSERT_TRUE(r) << c.path << ": " << r.error();
    const fs::path want = c.expect.empty() ? fs::weakly_canonical(downloads_) : fs::weakly_canonical(downloads_) / c.expect;
    EXPECT_EQ(*r, want) << c.path;
  }
  auto abs = resolve((downloads_ / "direct.md").string(), std::nullopt);
  ASSERT_TRUE(abs) << abs.error();
  EXPECT_EQ(*abs, downloads_ / "direct.md");
}

TEST_F(FsScopeTest, RefusesEverythingElse) {
  struct Case {
    std::string path;
    std::optional<int> base;
  };
  const std::vector<Case> cases = {
      {"sub/x.md", kDownloadBaseDir},
      {"../x.md", kDownloadBaseDir},
      {"..", kDownloadBaseDir},
      {"./x.md", kDownloadBaseDir},
      {"a/../x.md", kDownloadBaseDir},
      {"/etc/passwd", kDownloadBaseDir},
      {"link-out.txt", kDownloadBaseDir},
      {"dir-out", kDownloadBaseDir},
      {"dir-out/secret.txt", kDownloadBaseDir},
      {std::string("x\0y", 3), kDownloadBaseDir},
      {"relative.md", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"/", std::nullopt},
      {(downloads_ / "sub" / "x.md").string(), std::nullopt},
      {(downloads_ / ".." / "x.md").string(), std::nullopt},
      {(downloads_.string() + "-evil/x.md"), std::nullopt},
  };
  for (const Case& c : cases) {
    auto r = resolve(c.path, c.base);
    EXPECT_FALSE(r) << c.path << " resolved to " << (r ? r->string() : "");
    if (!r) {
      EXPECT_TRUE(r.error().starts_with("forbidden path: ")) << r.error();
    }
  }
}

TEST_F(FsScopeTest, OtherBaseFoldersAreNotServed) {
  auto r = resolve("x.md", 14);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "unsupported base folder 14");
}

TEST_F(FsScopeTest, EmptyScopeAllowsNothing) {
  auto r = resolve_scoped_path(Scope{}, downloads_, "note.md", kDownloadBaseDir);
  EXPECT_FALSE(r);
}

}  // namespace
}  // namespace sundew
