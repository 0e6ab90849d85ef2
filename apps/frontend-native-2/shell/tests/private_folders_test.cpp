// The program's data and cache folders are its user's alone, however permissive the umask.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/app.h"
#include "core/private_dir.h"
#include "web_fixture.h"

namespace sundew {
namespace {

namespace fs = std::filesystem;

// Starts an App on folders inside a temporary home and reads the resulting modes from disk. The
// data and cache folders and the "webview" folder in each must end at 0700, whether the program
// creates them or finds them open. The last test calls ensure_private_dir directly with paths it
// has to refuse. A failed stat gives mode 0 here, so a missing folder fails the comparison too.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Restores the umask a test changed.
struct Umask {
  // umask() returns the old mask as it sets the new one. The destructor puts it back even when a
  // failed ASSERT leaves the test early, which matters because the mask belongs to the whole
  // process.
  explicit Umask(mode_t m) : old(::umask(m)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

TEST(PrivateFolders, AFirstStartWithUmask022MakesThemPrivate) {
  // Under this mask a plain mkdir with 0777 would give 0755, so 0700 can't come about by default.
  const Umask open_umask(022);
  testing::TempDir home;
  LaunchOptions launch;
  launch.folders = {home.path() / "share" / "app.sundew.notes", home.path() / "cache" / "app.sundew.notes",
                    home.path() / "Downloads"};
  App app(build_context(), {}, {}, std::move(launch));
  ASSERT_TRUE(app.prepare_private_folders());
  // "share" and "cache" didn't exist either, so the parents created on the way must be private as
  // well.
  for (const fs::path& dir : {app.data_dir(), app.data_dir() / "webview", app.cache_dir(), app.cache_dir() / "webview",
                              home.path() / "share", home.path() / "cache"}) {
    EXPECT_EQ(mode_of(dir), 0700u) << dir;
  }
}

TEST(PrivateFolders, FoldersLeftOpenAreTightenedAtStart) {
  testing::TempDir home;
  const fs::path data = home.path() / "data", cache = home.path() / "cache";
  fs::create_directories(data / "webview" / "localstorage");
  fs::create_directories(cache);
  // chmod ignores the umask, so the folders start at 0755 whatever mask the test runs under.
  for (const fs::path& dir : {data, data / "webview", cache}) ::chmod(dir.c_str(), 0755);
  ::chmod(home.path().c_str(), 0755);
  LaunchOptions launch;
  launch.folders = {data, cache, home.path() / "Downloads"};
  App app(build_context(), {}, {}, std::move(launch));
  ASSERT_TRUE(app.prepare_private_folders());
  for (const fs::path& dir : {data, data / "webview", cache, cache / "webview"}) EXPECT_EQ(mode_of(dir), 0700u) << dir;
  EXPECT_EQ(mode_of(home.path()), 0755u) << "a parent that exists is not the program's to change";
}

TEST(PrivateFolders, WhatIsNotAFolderOfThisUserIsRefused) {
  testing::TempDir home;
  home.write("file", "x");
  auto file = ensure_private_dir(home.path() / "file");
  ASSERT_FALSE(file);
  EXPECT_NE(file.error().find("is not a folder"), std::string::npos) << file.error();
  ASSERT_EQ(::symlink((home.path() / "elsewhere").c_str(), (home.path() / "link").c_str()), 0);
  // The link now leads to a real folder of this user, so only its being a link can be the reason
  // for the refusal.
  fs::create_directories(home.path() / "elsewhere");
  EXPECT_FALSE(ensure_private_dir(home.path() / "link")) << "a link is not followed";
  // Only root can give a folder to another user, so other accounts skip this part.
  if (::getuid() == 0) {
    fs::create_directories(home.path() / "theirs");
    ASSERT_EQ(::chown((home.path() / "theirs").c_str(), 65534, 65534), 0);
    auto theirs = ensure_private_dir(home.path() / "theirs");
    ASSERT_FALSE(theirs);
    EXPECT_NE(theirs.error().find("belongs to another user"), std::string::npos) << theirs.error();
  }
}

}  // namespace
}  // namespace sundew
