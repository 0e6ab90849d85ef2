// Store files: atomic writes that survive a crash, private mode, loading and names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "core/json_store.h"
#include "web_fixture.h"

namespace sundew {
namespace {

namespace fs = std::filesystem;

// Exercises the store layer from the bottom up: the atomic write by itself, then loading, editing
// and saving through JsonFileStore, then the lookup that shares one store per file, and last the
// check of store names. Tests that touch files each work in a temporary directory of their own.
// What a write left is read back as raw bytes by read(), so a fault in the JSON loading can't hide
// a bad file.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AtomicWrite, CrashMidWriteLeavesTheOldFile) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "clerk-store";
  ASSERT_TRUE(write_file_atomic(file, R"({"authorization":"old"})"));
  const std::string big = R"({"authorization":")" + std::string(1 << 20, 'n') + "\"}";
  for (const char* stage : {"temp-partial", "temp-synced"}) {
    // The write runs in a child because _exit ends the whole process at once, without destructors
    // or exit handlers that could tidy up. The parent lives on to inspect the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The process dies at this point of the write, as a crash or power cut would end it.
      (void)write_file_atomic(file, big, [&](std::string_view at) {
        if (at == stage) _exit(3);
      });
      // Reached only when the stage was never announced. The 0 then fails the parent's check for
      // 3, and the child never runs on into the parent's assertions.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 3) << "the child stopped at " << stage;
    EXPECT_EQ(read(file), R"({"authorization":"old"})") << stage;
    JsonFileStore store(file);
    ASSERT_TRUE(store.load()) << stage;
    EXPECT_EQ(store.get("authorization").value(), "old");
  }
}

TEST(AtomicWrite, ReplacesContentWithMode0600) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "nested" / "store.json";
  // The folder "nested" doesn't exist yet, so the first write has to create it; the second has to
  // replace a file.
  ASSERT_TRUE(write_file_atomic(file, "one"));
  ASSERT_TRUE(write_file_atomic(file, "two"));
  EXPECT_EQ(read(file), "two");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file left behind";
}

TEST(JsonFileStore, RoundTripAndEdits) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "settings.json";
  {
    JsonFileStore s(file);
    ASSERT_TRUE(s.load()) << "a missing file is an empty store";
    EXPECT_TRUE(s.keys().empty());
    s.set("a", 1);
    s.set("b", Json{{"x", "y"}});
    s.set("gone", true);
    EXPECT_TRUE(s.erase("gone"));
    EXPECT_FALSE(s.erase("gone"));
    ASSERT_TRUE(s.save());
  }
  JsonFileStore again(file);
  ASSERT_TRUE(again.load());
  EXPECT_EQ(again.keys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(again.get("b").value()["x"], "y");
  EXPECT_FALSE(again.has("gone"));
}

TEST(JsonFileStore, CorruptFileIsAnErrorNotAnEmptyStore) {
  testing::TempDir dir;
  // The last two are valid JSON but not objects, and a store needs an object to hold its keys.
  for (const char* content : {"{not json", "[1,2]", "\"text\""}) {
    dir.write("bad.json", content);
    JsonFileStore s(dir.path() / "bad.json");
    EXPECT_FALSE(s.load()) << content;
  }
}

TEST(JsonFileStore, SharedInstancePerFile) {
  testing::TempDir dir;
  auto a = open_store(dir.path() / "s.json");
  // The extra "." spells the same file differently, so comparing the raw paths would give two
  // stores.
  auto b = open_store(dir.path() / "." / "s.json");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->get(), b->get());
  EXPECT_EQ(find_store(dir.path() / "s.json").get(), a->get());
  EXPECT_EQ(find_store(dir.path() / "other.json"), nullptr);
}

TEST(StoreNames, OnlyPlainFileNames) {
  for (const char* good : {"clerk-store", "settings.json", ".hidden"}) EXPECT_TRUE(valid_store_name(good)) << good;
  // The explicit length 3 keeps the NUL inside the name; without it the string would end at "a".
  for (std::string bad : {std::string(""), std::string("."), std::string(".."), std::string("../x"),
                          std::string("a/b"), std::string("/etc/passwd"), std::string("a\\b"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(valid_store_name(bad)) << bad;
  }
}

}  // namespace
}  // namespace sundew
