// The headers the own-origin scheme hands the web view with each answer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "web_fixture.h"
#include "webview/scheme_handler.h"

namespace sundew {
namespace {

// Serves files from a built fixture through serve_asset, turns the answer into libsoup headers
// with answer_headers, and checks that nothing is lost on the way. Each header of the response
// must appear with its value, and the content length must equal the size of the body.
constexpr std::string_view kOrigin = "app://localhost";

// The pointer owns one reference to the headers and gives it up here, also when an ASSERT ends the
// test early.
struct HeadersFree {
  void operator()(SoupMessageHeaders* h) const { soup_message_headers_unref(h); }
};
using Headers = std::unique_ptr<SoupMessageHeaders, HeadersFree>;

std::string header(SoupMessageHeaders* headers, const char* name) {
  const char* value = soup_message_headers_get_one(headers, name);
  // A marker in place of null, so that a missing header can't pass for an empty one.
  return value ? value : "<absent>";
}

TEST(SchemeAnswerHeaders, CarryTheResponseHeadersAndTheBodyLength) {
  const auto with_index = testing::build_fixture();
  // With an index, the unknown path "/signin" gets the start page and 200; the missing script is
  // asked of this fixture to reach the 500 text answer.
  const auto without_index = testing::build_fixture(/*with_index=*/false);
  struct Case {
    const testing::FixtureTable* fixture;
    std::string uri;
    int status;
  };
  const Case cases[] = {
      {&with_index, "app://localhost/", 200},                           // the start page
      {&with_index, "app://localhost/brand/mark.png", 200},             // binary bytes
      {&with_index, "app://localhost/signin", 200},                     // a route: the start page
      {&with_index, "app://localhost/assets/index-AbC_12-x.js", 200},   // a script
      {&without_index, "app://localhost/assets/missing.js", 500},       // a miss: the text answer
  };
  for (const Case& c : cases) {
    const EmbeddedFiles files = c.fixture->files();
    const AssetResponse response = serve_asset(files, c.uri, kOrigin);
    ASSERT_EQ(response.status, c.status) << c.uri;
    // An empty body would let the length checks pass on 0.
    ASSERT_FALSE(response.bytes().empty()) << c.uri;
    const Headers headers(answer_headers(response));
    EXPECT_EQ(soup_message_headers_get_content_length(headers.get()), goffset(response.bytes().size())) << c.uri;
    EXPECT_EQ(header(headers.get(), "Content-Length"), std::to_string(response.bytes().size())) << c.uri;
    for (const auto& [name, value] : response.headers) {
      EXPECT_EQ(header(headers.get(), name.c_str()), value) << c.uri << " " << name;
    }
  }
}

}  // namespace
}  // namespace sundew
