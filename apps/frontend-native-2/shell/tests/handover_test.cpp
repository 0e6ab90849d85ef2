// The second-launch hand-over payload and the single-instance names.
#include <gtest/gtest.h>

#include "plugins/single_instance/handover.h"

namespace sundew {
namespace {

TEST(Handover, EncodesCwdArgsAndNul) {
  EXPECT_EQ(encode_handover("/home/u", {"/usr/bin/sundew-notes", "a b", "vovudoveriv://x"}),
            std::string("/home/u|/usr/bin/sundew-notes|a b|vovudoveriv://x") + '\0');
  EXPECT_EQ(encode_handover("/", {}), std::string("/\0", 2));
}

TEST(Handover, DecodeTable) {
  struct Case {
    const char* name;
    std::string payload;
    std::string cwd;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"RoundTrip", encode_handover("/w", {"/bin/app", "x"}), "/w", {"/bin/app", "x"}},
      {"StopsAtFirstNul", std::string("/w|a\0|ignored", 13), "/w", {"a"}},
      {"NoNulTakesAll", "/w|a|b", "/w", {"a", "b"}},
      {"EmptyPiecesKept", std::string("/w||\0", 5), "/w", {"", ""}},
      {"OnlyCwd", std::string("/w\0", 3), "/w", {}},
      {"Empty", "", "", {}},
      {"InvalidUtf8Replaced", std::string("/h\xFFme|caf\xC3\xA9|\xC3\0", 15), "/h\xEF\xBF\xBDme",
       {"caf\xC3\xA9", "\xEF\xBF\xBD"}},
  };
  for (const Case& c : cases) {
    const Handover h = decode_handover(c.payload);
    EXPECT_EQ(h.cwd, c.cwd) << c.name;
    EXPECT_EQ(h.args, c.args) << c.name;
  }
}

TEST(Handover, Names) {
  EXPECT_EQ(lock_name("app.sundew.notes"), "app.sundew.notes-sim");
  EXPECT_EQ(socket_name("app.sundew.notes"), "app.sundew.notes-sic");
}

}  // namespace
}  // namespace sundew
