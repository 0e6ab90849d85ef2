// The application context's constants, icon, scripts and version parsing.
#include <gtest/gtest.h>

#include "context/context.h"
#include "context/embedded_files.h"
#include "context/semver.h"
#include "core/text.h"

namespace sundew {
namespace {

TEST(Context, IdentityWindowAndPackage) {
  // The context is built afresh and asserted field by field, so a change to a built-in value, such
  // as a version bump, must be made here as well.
  const AppContext c = build_context();
  EXPECT_EQ(c.product_name, "Notes - sundew");
  EXPECT_EQ(c.identifier, "app.sundew.notes");
  EXPECT_EQ(c.origin, "app://localhost");
  EXPECT_EQ(c.start_url, "app://localhost/");
  // Fatal on purpose: `windows[0]` below is read through a reference, which would be out of range
  // on an empty list. The same holds for `endpoints` further down.
  ASSERT_EQ(c.windows.size(), 1u);
  const WindowConfig& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "/");
  EXPECT_EQ(w.title, "Notes - sundew");
  EXPECT_EQ(w.width, 800.0);
  EXPECT_EQ(w.height, 600.0);
  EXPECT_TRUE(w.center);
  EXPECT_TRUE(w.visible && w.focus && w.resizable && w.decorations && w.drag_drop_enabled);
  EXPECT_EQ(w.title_bar_style, 2);
  // The web build's policy: the bundle's own scripts only.
  EXPECT_TRUE(c.content_security_policy.starts_with("script-src 'self' 'wasm-unsafe-eval'; object-src 'none'"))
      << c.content_security_policy;
  EXPECT_EQ(c.package.name, "Notes - sundew");
  EXPECT_EQ(c.package.description, "Notes - sundew");
  EXPECT_EQ(c.package.crate_name, "sundew-notes");
  EXPECT_EQ(c.package.version, (SemVer{0, 4, 78, "", ""}));
  EXPECT_EQ(c.package.version.to_string(), "0.4.78");
  EXPECT_EQ(c.deep_link_schemes, std::vector<std::string>{"vovudoveriv"});
  EXPECT_TRUE(c.updater.active);
  ASSERT_EQ(c.updater.endpoints.size(), 1u);
  EXPECT_TRUE(c.updater.endpoints[0].ends_with("/api/update"));
  EXPECT_TRUE(c.updater.endpoints[0].starts_with("https://"));
  EXPECT_EQ(c.updater.endpoints[0].find('{'), std::string::npos) << "no placeholders";
  // The lookup must return the address of the element inside `c.windows`, not of a copy, so the
  // pointer is good only while the context lives and its window list is unchanged. An unknown
  // label gives null.
  EXPECT_EQ(find_window_config(c, "main"), &c.windows[0]);
  EXPECT_EQ(find_window_config(c, "other"), nullptr);
}

TEST(Context, DevPublishableKeyNamesTheLocalAuthHost) {
  const AppContext c = build_context();
  ASSERT_TRUE(c.publishable_key.starts_with("pk_test_"));
  std::string host;
  // Dropping the 8 characters of "pk_test_" leaves the base64 part. It must decode to the host
  // followed by a closing "$", which belongs to the decoded text and is compared with it.
  ASSERT_TRUE(base64_decode(c.publishable_key.substr(8), host));
  EXPECT_EQ(host, "127.0.0.1:4201$");
}

TEST(Context, BrandIconIs32x32RgbaWithSoftRedCog) {
  const Icon icon = build_context().default_window_icon;
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  // 32 * 32 pixels at 4 bytes each make 4096 bytes. The pointer arithmetic below relies on this
  // size, so a mismatch has to stop the test.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Pixels lie row by row, in the byte order red, green, blue, alpha. For example px(16, 25)
  // points at byte (25 * 32 + 16) * 4 = 3264.
  const auto px = [&](int x, int y) { return &icon.rgba[size_t(y * 32 + x) * 4]; };
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(px(x, y)[3], 0) << "corner transparent";
  // Nine pixels straight below (16, 16) the ring must be fully opaque, with much red and little
  // green.
  const uint8_t* ring = px(16, 16 + 9);
  EXPECT_EQ(ring[3], 255);
  EXPECT_GT(ring[0], 150);
  EXPECT_LT(ring[1], 80);
  int partial = 0;
  // Starting at byte 3 and stepping by 4 visits alpha values only. Those from 1 to 254 count as
  // partly transparent; an icon with hard edges would have none.
  for (size_t i = 3; i < icon.rgba.size(); i += 4) partial += icon.rgba[i] > 0 && icon.rgba[i] < 255;
  EXPECT_GT(partial, 20) << "soft edges";
}

TEST(Context, PageScriptsAndEmbeddedStartPage) {
  const AppContext c = build_context();
  // The position in the list matters: the internals script comes first, the public one second. The
  // marker "__SUNDEW__" is not contained in "__SUNDEW_INTERNALS__", so swapping the two scripts is
  // noticed.
  ASSERT_EQ(c.page_scripts.size(), 2u);
  EXPECT_NE(c.page_scripts[0].find("__SUNDEW_INTERNALS__"), std::string_view::npos);
  EXPECT_NE(c.page_scripts[1].find("__SUNDEW__"), std::string_view::npos);
  EXPECT_NE(c.page_scripts[1].find("plugin:fs|write_file"), std::string_view::npos);
  EXPECT_NE(c.os_script_template.find("__SUNDEW_OS__"), std::string_view::npos);
  EXPECT_NE(c.os_script_template.find("__SUNDEW_OS_VALUES__"), std::string_view::npos);
  EXPECT_NE(c.bridge_world_script.find("e.source !== window"), std::string_view::npos);
  EXPECT_NE(c.link_interception_script.find("plugin:opener|open_url"), std::string_view::npos);
  ASSERT_NE(c.web_files, nullptr);
  auto index = c.web_files->get("/index.html");
  ASSERT_TRUE(index);
  EXPECT_GT(index->size(), 0u);
  ASSERT_NE(c.permissions, nullptr);
}

TEST(SemVer, ParsesValidVersions) {
  struct Case {
    std::string text;
    SemVer v;
  };
  const Case cases[] = {
      {"0.4.78", {0, 4, 78, "", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.2.3+build.5", {1, 2, 3, "", "build.5"}},
      {"10.20.30-rc.1+sha.abc", {10, 20, 30, "rc.1", "sha.abc"}},
  };
  // Text after "-" and before "+" goes to `pre`, text after "+" to `build`. So
  // "10.20.30-rc.1+sha.abc" gives 10, 20, 30, "rc.1" and "sha.abc", and an absent part stays
  // empty.
  for (const Case& c : cases) {
    auto v = parse_semver(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error();
    EXPECT_EQ(v->major, c.v.major);
    EXPECT_EQ(v->minor, c.v.minor);
    EXPECT_EQ(v->patch, c.v.patch);
    EXPECT_EQ(v->pre, c.v.pre);
    EXPECT_EQ(v->build, c.v.build);
  }
}

TEST(SemVer, RejectsMalformedVersions) {
  // Covers a wrong number of parts, a "v" prefix, leading zeros (also in a numeric pre-release
  // such as "01"), surrounding spaces, an empty part after "-" or "+", a negative number, and
  // twenty nines, which do not fit in 64 bits.
  for (const char* text : {"", "0.4", "0.4.78.1", "v0.4.78", "00.4.78", "0.04.78", " 0.4.78", "0.4.78 ", "0.4.x",
                           "0.4.78-", "0.4.78-01", "0.4.78+", "0.4.-1", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semver(text)) << text;
  }
}

TEST(SemVer, Order) {
  // Each step shows one precedence rule: a pre-release sorts before its release, a longer
  // pre-release after its own prefix, a number before a word, and numbers by value, so beta.2
  // comes before beta.11.
  const char* ascending[] = {"0.4.77", "0.4.78-alpha", "0.4.78-alpha.1", "0.4.78-alpha.beta", "0.4.78-beta.2",
                             "0.4.78-beta.11", "0.4.78", "0.4.79", "0.5.0", "1.0.0"};
  // Only neighbours are compared, so a new entry has to go in at its sorted place. The results are
  // dereferenced unchecked, so every string must parse.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(parse_semver(ascending[i])->compare(*parse_semver(ascending[i + 1])), 0)
        << ascending[i] << " < " << ascending[i + 1];
  }
  EXPECT_EQ(parse_semver("1.0.0+a")->compare(*parse_semver("1.0.0+b")), 0) << "build metadata ignored";
}

}  // namespace
}  // namespace sundew
