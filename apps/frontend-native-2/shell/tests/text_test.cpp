// Lossy UTF-8, percent-decoding and base64.
#include <gtest/gtest.h>

#include "core/text.h"

namespace sundew {
namespace {

// U+FFFD encoded as UTF-8, which utf8_lossy is expected to put in place of bytes it cannot decode.
constexpr const char* R = "\xEF\xBF\xBD";

TEST(Utf8Lossy, ReplacesInvalidSequences) {
  // A valid but cut-off prefix gives one replacement, so E2 82 becomes a single U+FFFD. ED cannot
  // be followed by A0, so no prefix forms there and each of the three bytes gets its own.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x8C\xBF", "\xF0\x9F\x8C\xBF"},
      {"a\xFF" "b", std::string("a") + R + "b"},
      {"\xC3", R},                                   // truncated two-byte sequence
      {"\xE2\x82", R},                               // truncated three-byte sequence: one replacement
      {"\xED\xA0\x80", std::string(R) + R + R},      // surrogate half
      {"\xC0\xAF", std::string(R) + R},              // overlong
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out);
}

TEST(PercentDecode, Table) {
  // Malformed escapes pass through unchanged, and decoded text is not decoded again: "100%25" ends
  // as "100%".
  const std::pair<std::string, std::string> cases[] = {
      {"a%20b", "a b"}, {"%2e%2E", ".."}, {"%", "%"}, {"%4", "%4"}, {"%zz", "%zz"}, {"100%25", "100%"},
      {"%C3%A9", "\xC3\xA9"}, {"%00", std::string("\0", 1)},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
  EXPECT_EQ(percent_decode(percent_encode("na me/é?")), "na me/é?");
}

TEST(Base64, RoundTripAndRejects) {
  // Lengths 0 to 6 cover each padding case: none, "==" and "=".
  for (const std::string& s : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xFF\x10", 3)}) {
    std::string back;
    ASSERT_TRUE(base64_decode(base64_encode(s), back)) << s;
    EXPECT_EQ(back, s);
  }
  EXPECT_EQ(base64_encode("127.0.0.1:4201$"), "MTI3LjAuMC4xOjQyMDEk");
  std::string out;
  // In turn: length not a multiple of four, data after padding, three pads, characters outside the
  // alphabet, and a second group after a padded one.
  for (const char* bad : {"abc", "ab=c", "a===", "@@@@", "ab==ab=="}) EXPECT_FALSE(base64_decode(bad, out)) << bad;
}

}  // namespace
}  // namespace sundew
