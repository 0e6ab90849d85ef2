// The Downloads scope of the file-system commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include "context/permissions.h"
#include "plugins/fs/fs_scope.h"
#include "web_fixture.h"

namespace sundew {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder tree with a Downloads folder, a sibling "outside" that must stay
// out of reach, and links leading to both.
class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    downloads_ = dir_.path() / "Downloads";
    fs::create_directories(downloads_ / "sub");
    dir_.write("outside/secret.txt", "s");
    dir_.write("Downloads/inside.txt", "i");
    // Three links cover the cases: a file link leading out, a file link staying inside, and a
    // folder link leading out. A failed assertion here keeps the test body from running on a
    // half-built tree.
    ASSERT_EQ(symlink((dir_.path() / "outside/secret.txt").c_str(), (downloads_ / "link-out.txt").c_str()), 0);
    ASSERT_EQ(symlink((downloads_ / "inside.txt").c_str(), (downloads_ / "link-in.txt").c_str()), 0);
    ASSERT_EQ(symlink((dir_.path() / "outside").c_str(), (downloads_ / "dir-out").c_str()), 0);
  }
  // Uses the application's real "fs" scope with the temporary Downloads folder, so the shipped
  // permission list is tested too. With a base the path is relative to Downloads; with `nullopt`
  // it must be absolute.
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
    // The empty case is kept apart because appending "" to a path adds a trailing separator, and
    // "Downloads/" does not compare equal to "Downloads".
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
  // Dot components are refused even where the result would lie inside: "a/../x.md" comes down to
  // "x.md". The explicit length 3 keeps the NUL byte in the string, and "-evil" catches a check
  // that compares only the leading text of the folder's path.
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
    // The error exists only on a refusal. Its prefix is checked so that a failure for some other
    // reason does not pass as a scope refusal.
    if (!r) {
      EXPECT_TRUE(r.error().starts_with("forbidden path: ")) << r.error();
    }
  }
}

TEST_F(FsScopeTest, CommandsThatDestroyCannotNameTheFolderItself) {
  // Three links lead back to Downloads itself: by absolute path, by a relative path read from the
  // link's own folder, and through another link. Comparing names alone would miss them all.
  ASSERT_EQ(symlink(downloads_.c_str(), (downloads_ / "self").c_str()), 0);
  ASSERT_EQ(symlink("../Downloads", (downloads_ / "self-relative").c_str()), 0);
  ASSERT_EQ(symlink((downloads_ / "self").c_str(), (downloads_ / "self-chain").c_str()), 0);
  // Unlike `resolve`, this yields two paths: `entry`, the name inside the folder, and `target`,
  // where it leads. A destructive command needs the first, or it would act on what a link points
  // to.
  const auto entry = [&](std::string_view path, std::optional<int> base = kDownloadBaseDir) {
    return resolve_scoped_entry(permission_lists().global_scopes.at("fs"), downloads_, path, base);
  };
  struct Case {
    std::string path;
    std::optional<int> base;
  };
  const std::vector<Case> refused = {
      {"", kDownloadBaseDir},
      {"self", kDownloadBaseDir},
      {"self-relative", kDownloadBaseDir},
      {"self-chain", kDownloadBaseDir},
      {downloads_.string(), std::nullopt},
      {downloads_.string() + "/", std::nullopt},
      {(downloads_ / "self").string(), std::nullopt},
  };
  for (const Case& c : refused) {
    auto r = entry(c.path, c.base);
    EXPECT_FALSE(r) << c.path << " resolved to " << (r ? r->entry.string() : "");
    if (!r) {
      EXPECT_TRUE(r.error().starts_with("forbidden path: ")) << r.error();
    }
    // Writes may still name it: they fail on a folder by themselves.
    EXPECT_TRUE(resolve(c.path, c.base)) << c.path;
  }
  const fs::path root = fs::weakly_canonical(downloads_);
  // For a plain file both paths agree. For "link-in.txt" they differ: the entry keeps the link's
  // name while the target is "inside.txt".
  auto file = entry("inside.txt");
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->entry, root / "inside.txt");
  EXPECT_EQ(file->target, root / "inside.txt");
  auto link = entry("link-in.txt");
  ASSERT_TRUE(link) << link.error();
  EXPECT_EQ(link->entry, root / "link-in.txt") << "the link itself";
  EXPECT_EQ(link->target, root / "inside.txt");
  EXPECT_TRUE(entry("sub")) << "a folder inside Downloads may go";
  EXPECT_FALSE(entry("link-out.txt")) << "a link that leads out stays refused";
}

TEST_F(FsScopeTest, RemoveTreeFollowsNoLink) {
  // Downloads/tree holds links to a file and a folder outside, nested folders, and a link to itself.
  dir_.write("outside/keep/deep.txt", "d");
  dir_.write("Downloads/tree/a.txt", "a");
  dir_.write("Downloads/tree/sub/deeper/b.txt", "b");
  const fs::path tree = downloads_ / "tree";
  // The links sit at different depths, so the rule is tested during the descent as well as at the
  // top level.
  ASSERT_EQ(symlink((dir_.path() / "outside").c_str(), (tree / "dir-out").c_str()), 0);
  ASSERT_EQ(symlink((dir_.path() / "outside/secret.txt").c_str(), (tree / "sub/file-out").c_str()), 0);
  // Points at a folder above the tree. Following it would delete the rest of Downloads, which the
  // check on "inside.txt" below would reveal.
  ASSERT_EQ(symlink(downloads_.c_str(), (tree / "sub/deeper/up").c_str()), 0);
  // The target does not exist, so a removal that first asks whether the followed path exists would
  // skip this link and then find the folder not empty.
  ASSERT_EQ(symlink("nowhere", (tree / "dangling").c_str()), 0);
  ASSERT_TRUE(remove_tree(tree));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_TRUE(fs::exists(dir_.path() / "outside/secret.txt"));
  EXPECT_TRUE(fs::exists(dir_.path() / "outside/keep/deep.txt"));
  EXPECT_TRUE(fs::exists(downloads_ / "inside.txt"));

  // A link named itself goes as a link; a plain file goes; a missing path is an error.
  ASSERT_TRUE(remove_tree(downloads_ / "dir-out"));
  // `symlink_status` looks at the link itself. A plain `exists` follows it and would report a
  // leftover link as gone if its target had been deleted.
  EXPECT_FALSE(fs::exists(fs::symlink_status(downloads_ / "dir-out")));
  EXPECT_TRUE(fs::exists(dir_.path() / "outside/keep/deep.txt"));
  ASSERT_TRUE(remove_tree(downloads_ / "inside.txt"));
  EXPECT_FALSE(fs::exists(downloads_ / "inside.txt"));
  auto missing = remove_tree(downloads_ / "never-there");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("failed to remove path: ")) << missing.error();
}

TEST_F(FsScopeTest, OtherBaseFoldersAreNotServed) {
  // Any base other than Downloads used here gets its own message, without the "forbidden path: "
  // prefix, even though "x.md" alone would be an acceptable name.
  auto r = resolve("x.md", 14);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "unsupported base folder 14");
}

TEST_F(FsScopeTest, EmptyScopeAllowsNothing) {
  // "note.md" resolves under the real scope in the first test, so the refusal here comes from the
  // empty scope: access has to be granted by an entry.
  auto r = resolve_scoped_path(Scope{}, downloads_, "note.md", kDownloadBaseDir);
  EXPECT_FALSE(r);
}

}  // namespace
}  // namespace sundew
