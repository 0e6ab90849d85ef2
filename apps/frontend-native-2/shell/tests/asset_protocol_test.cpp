// The own-origin protocol: path rules, fallbacks, content types, headers and misses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "web_fixture.h"
#include "webview/asset_protocol.h"

namespace sundew {
namespace {

using testing::build_fixture;
using testing::fixture_files;
using testing::kIndexHtml;

// Written without a trailing slash; the start page is requested both with and without one.
constexpr std::string_view kOrigin = "app://localhost";

// Built from the byte range and not from a C string, so picture bodies that contain zero bytes
// compare whole.
std::string body_of(const AssetResponse& r) { return {r.bytes().begin(), r.bytes().end()}; }

// Looks up the expected content in the same list the fixture table is built from, so a case cannot
// drift from what is served. A mistyped path yields a marker text that no served body matches,
// which makes the case fail visibly.
std::string file(std::string_view rel) {
  for (const auto& [k, v] : fixture_files()) {
    if (k == rel) return v;
  }
  return "<missing fixture>";
}

struct ServeCase {
  const char* name;
  std::string uri;
  std::string body;
  std::string type;
  // GoogleTest finds this by argument-dependent lookup and prints the address of a failing case in
  // place of the raw bytes of the struct.
  friend void PrintTo(const ServeCase& c, std::ostream* os) { *os << c.uri; }
};

// The table is built once for the suite and shared by its cases, so a case must not change it;
// tests that damage a table build one of their own.
class ServeTest : public ::testing::TestWithParam<ServeCase> {
 protected:
  static void SetUpTestSuite() { fixture_ = new testing::FixtureTable(build_fixture()); }
  static void TearDownTestSuite() { delete fixture_; }
  static testing::FixtureTable* fixture_;
};
// A static data member that is not inline needs this definition outside the class. It stays null
// until SetUpTestSuite() runs.
testing::FixtureTable* ServeTest::fixture_ = nullptr;

TEST_P(ServeTest, AnswersWithFileTypeAndOriginHeader) {
  const ServeCase& c = GetParam();
  const EmbeddedFiles files = fixture_->files();
  const AssetResponse r = serve_asset(files, c.uri, kOrigin);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(body_of(r), c.body);
  EXPECT_EQ(r.header("Content-Type"), c.type);
  EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "app://localhost");
  // No policy is passed to serve_asset() here, so even the HTML answers carry just these two
  // headers.
  EXPECT_EQ(r.headers.size(), 2u) << "no header beyond type and origin";
}

// The expected bodies show the fallbacks: "about" is answered with about.html, "docs/" loses its
// slash and gets docs/index.html, and a path with no such match gets the start page with status
// 200, so that client routes load. A missing script takes the same way and is typed as HTML. The
// lambda at the end makes test names from the case names, so these must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    PathRules, ServeTest,
    ::testing::Values(
        ServeCase{"StartPage", "app://localhost/", kIndexHtml, "text/html"},
        ServeCase{"OriginWithoutSlash", "app://localhost", kIndexHtml, "text/html"},
        ServeCase{"IndexWithQueryAndFragment", "app://localhost/index.html?x#f", kIndexHtml, "text/html"},
        ServeCase{"IndexWithTrailingSlash", "app://localhost/index.html/", kIndexHtml, "text/html"},
        ServeCase{"ClientRouteSignin", "app://localhost/signin", kIndexHtml, "text/html"},
        ServeCase{"DeepClientRoute", "app://localhost/app/01HXYZ/entry?chatId=1", kIndexHtml, "text/html"},
        ServeCase{"MissingScriptGetsStartPageAsHtml", "app://localhost/assets/gone-12345678.js", kIndexHtml,
                  "text/html"},
        ServeCase{"BrandFolderFallsBackToStartPage", "app://localhost/brand/", kIndexHtml, "text/html"},
        ServeCase{"DotDotStaysInKeyAndFallsBack", "app://localhost/assets/../favicon.ico", kIndexHtml, "text/html"},
        ServeCase{"EncodedDotsDoNotEscape", "app://localhost/%2E%2E/%2E%2E/etc/passwd", kIndexHtml, "text/html"},
        ServeCase{"PercentEncodedDotInFavicon", "app://localhost/favicon%2Eico", testing::kIco,
                  "image/vnd.microsoft.icon"},
        ServeCase{"ScriptAsJavascript", "app://localhost/assets/index-AbC_12-x.js",
                  file("assets/index-AbC_12-x.js"), "text/javascript"},
        ServeCase{"SourceMapTypedHtml", "app://localhost/assets/index-AbC_12-x.js.map",
                  file("assets/index-AbC_12-x.js.map"), "text/html"},
        ServeCase{"StyleSheet", "app://localhost/assets/index-Zz.css", file("assets/index-Zz.css"), "text/css"},
        ServeCase{"SvgByExtensionDespiteXmlSignature", "app://localhost/brand/logo.svg", file("brand/logo.svg"),
                  "image/svg+xml"},
        ServeCase{"PngBySignature", "app://localhost/brand/mark.png", testing::kPng, "image/png"},
        ServeCase{"HtmlUnderJpgNameTypedHtml", "app://localhost/placeholder-avatar.jpg",
                  file("placeholder-avatar.jpg"), "text/html"},
        ServeCase{"Json", "app://localhost/data.json", file("data.json"), "application/json"},
        ServeCase{"Text", "app://localhost/notes.txt", file("notes.txt"), "text/plain"},
        ServeCase{"UnknownExtensionIsHtml", "app://localhost/unknown.xyz", file("unknown.xyz"), "text/html"},
        ServeCase{"NoExtensionIsOctetStream", "app://localhost/noext", file("noext"), "application/octet-stream"},
        ServeCase{"HtmlFallbackAppended", "app://localhost/about", file("about.html"), "text/html"},
        ServeCase{"IndexFallbackAppended", "app://localhost/docs/", file("docs/index.html"), "text/html"},
        ServeCase{"OtherOriginGetsStartPage", "https://evil.example/favicon.ico", kIndexHtml, "text/html"},
        ServeCase{"RepeatedSlashesCollapse", "app://localhost//favicon.ico", testing::kIco,
                  "image/vnd.microsoft.icon"}),
    [](const auto& info) { return std::string(info.param.name); });

// One address with both of its derived forms: the decoded path without a leading slash, and the
// key under which the table stores the file.
struct PathCase {
  std::string uri;
  std::string path;
  std::string key;
};

// Query, fragment and trailing slash are dropped before the path is used, and a path with nothing
// left becomes index.html. Dot segments are kept as text, so "assets/../index.html" becomes a key
// that matches no file and does not climb a folder. Percent escapes are decoded as UTF-8: %C3%A9
// gives the two bytes of one letter, while the lone %FF is invalid and becomes the replacement
// character EF BF BD.
TEST(AssetPaths, RequestPathAndKey) {
  const PathCase cases[] = {
      {"app://localhost/", "index.html", "/index.html"},
      {"app://localhost/index.html?x#f", "index.html", "/index.html"},
      {"app://localhost/a/b/", "a/b", "/a/b"},
      {"app://localhost/assets/../index.html", "assets/../index.html", "/assets/../index.html"},
      {"app://localhost/./x.js", "./x.js", "/./x.js"},
      {"app://localhost/favicon%2eico", "favicon.ico", "/favicon.ico"},
      {"app://localhost/caf%C3%A9", "caf\xC3\xA9", "/caf\xC3\xA9"},
      {"app://localhost/bad%FF", "bad\xEF\xBF\xBD", "/bad\xEF\xBF\xBD"},
      {"app://localhost/#frag", "index.html", "/index.html"},
      {"other://x/y", "index.html", "/index.html"},
  };
  for (const PathCase& c : cases) {
    const std::string path = request_path(c.uri, kOrigin);
    EXPECT_EQ(path, c.path) << c.uri;
    // The key is derived from the path just computed, so a wrong path shows up in both checks.
    EXPECT_EQ(asset_key(path), c.key) << c.uri;
  }
}

// The start page is the last fallback. Without it there is nothing left to serve, and the miss
// becomes a plain-text 500 that still carries the origin header.
TEST(AssetMisses, TableWithoutStartPageAnswers500) {
  const auto fixture = build_fixture(/*with_index=*/false);
  const EmbeddedFiles files = fixture.files();
  for (const std::string uri : {"app://localhost/", "app://localhost/signin", "app://localhost/assets/x.js"}) {
    const AssetResponse r = serve_asset(files, uri, kOrigin);
    EXPECT_EQ(r.status, 500) << uri;
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "app://localhost");
    // The message names the requested path after decoding and trimming, without its leading slash,
    // so the request for the origin's root is reported as index.html.
    EXPECT_EQ(body_of(r), "asset not found: " + request_path(uri, kOrigin));
  }
}

TEST(AssetMisses, CorruptStreamCountsAsMiss) {
  auto fixture = build_fixture();
  const auto& script = fixture.entry("/assets/index-AbC_12-x.js");
  // XOR with a nonzero value changes every byte of the stream. It is done before files() is
  // called, so the table under test is made over the damaged blob.
  for (uint64_t i = 0; i < script.compressed_size; ++i) fixture.table.blob[script.offset + i] ^= 0x5A;
  const EmbeddedFiles files = fixture.files();
  EXPECT_FALSE(files.get("/assets/index-AbC_12-x.js"));
  const AssetResponse r = serve_asset(files, "app://localhost/assets/index-AbC_12-x.js", kOrigin);
  // A file that cannot be decoded takes the same fallback as an absent one: status 200 with the
  // start page, typed by the body actually sent and not by the .js name that was asked for.
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(body_of(r), kIndexHtml);
  EXPECT_EQ(r.header("Content-Type"), "text/html");
}

// The policy follows the content type of the answer and not the extension asked for. That is why a
// missing script, answered with the start page, carries it, while the script that exists does not.
TEST(AssetPolicy, EveryAnswerTypedAsHtmlCarriesThePolicy) {
  const auto fixture = build_fixture();
  const auto files = fixture.files();
  const std::string policy = "script-src 'self'; object-src 'none'";
  struct Case {
    const char* uri;
    bool with_policy;
  };
  const Case cases[] = {
      {"app://localhost/", true},
      {"app://localhost/signin?x=1", true},                  // a client route answered with the start page
      {"app://localhost/assets/missing.js", true},           // a missing script, too
      {"app://localhost/about", true},
      {"app://localhost/placeholder-avatar.jpg", true},      // a page under a picture's name
      {"app://localhost/assets/index-AbC_12-x.js.map", true},  // a source map is typed as HTML
      {"app://localhost/assets/index-AbC_12-x.js", false},
      {"app://localhost/assets/index-Zz.css", false},
      {"app://localhost/brand/logo.svg", false},
      {"app://localhost/favicon.ico", false},
  };
  for (const Case& c : cases) {
    const AssetResponse r = serve_asset(files, c.uri, kOrigin, policy);
    EXPECT_EQ(r.header("Content-Security-Policy"), c.with_policy ? policy : "") << c.uri;
    // The same address without the policy argument, to show that the header comes from the caller
    // and is not built in.
    EXPECT_EQ(serve_asset(files, c.uri, kOrigin).header("Content-Security-Policy"), "") << "no policy given: " << c.uri;
  }
  auto missing = build_fixture(false);
  // The 500 answer is typed text/plain, so the rule for HTML answers does not reach it even though
  // a policy is given.
  EXPECT_EQ(serve_asset(missing.files(), "app://localhost/", kOrigin, policy).header("Content-Security-Policy"), "")
      << "the plain-text 500 answer";
}

// Any route ends at the start page, so damage there leaves no further fallback. Two flipped bytes
// at the start of its stream are enough, and the error names the route requested, not index.html.
TEST(AssetMisses, CorruptStartPageGives500) {
  auto fixture = build_fixture();
  const auto& index = fixture.entry("/index.html");
  fixture.table.blob[index.offset] ^= 0xFF;
  fixture.table.blob[index.offset + 1] ^= 0xFF;
  const AssetResponse r = serve_asset(fixture.files(), "app://localhost/signin", kOrigin);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(body_of(r), "asset not found: signin");
}

TEST(AssetMisses, TruncatedOrOversizedStreamIsMiss) {
  auto fixture = build_fixture();
  // A copy of the entries is altered while the blob stays intact, so each miss below comes from
  // the recorded sizes alone.
  auto entries = fixture.entries;
  for (auto& e : entries) {
    if (e.path == "/data.json") e.compressed_size -= 1;  // cut short
    if (e.path == "/notes.txt") e.size -= 1;              // decodes to more than recorded
  }
  const EmbeddedFiles files(fixture.table.blob, entries);
  EXPECT_FALSE(files.get("/data.json"));
  EXPECT_FALSE(files.get("/notes.txt"));
  // An entry that was left alone still decodes: a bad neighbour does not spoil the table.
  EXPECT_TRUE(files.get("/noext"));
}

TEST(AssetTable, EntryPointingOutsideBlobIsLeftOut) {
  auto fixture = build_fixture();
  auto entries = fixture.entries;
  // The entry starts two bytes before the end of the blob, and both of its lengths, 100 and 10,
  // reach past that end.
  entries.push_back({"/outside", fixture.table.blob.size() - 2, 100, 10});
  const EmbeddedFiles files(fixture.table.blob, entries);
  // contains() is asked instead of get(), which shows that the entry was dropped when the table
  // was made and not merely refused on reading.
  EXPECT_FALSE(files.contains("/outside"));
  EXPECT_TRUE(files.contains("/index.html"));
}

TEST(AssetTable, BuilderStoresEveryFileExactly) {
  const auto fixture = build_fixture();
  const EmbeddedFiles files = fixture.files();
  for (const auto& [rel, content] : fixture_files()) {
    auto bytes = files.get("/" + rel);
    ASSERT_TRUE(bytes) << rel;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content) << rel;
  }
  // The loop proves that each fixture file is there; equal counts then prove that the builder
  // added nothing else.
  EXPECT_EQ(files.size(), fixture_files().size());
}

// Compares addresses, not contents: equal pointers are the proof that a file was decoded once and
// that answers share the kept bytes.
TEST(AssetKeeping, DecodedOnceAndSharedWithAnswers) {
  const auto fixture = build_fixture();
  const EmbeddedFiles files = fixture.files();
  const std::string key = "/assets/index-AbC_12-x.js";
  const SharedBytes first = files.get(key);
  ASSERT_TRUE(first);
  // The count is in decoded bytes, not in the compressed bytes of the blob.
  EXPECT_EQ(files.kept_bytes(), first->size());
  EXPECT_EQ(files.get(key).get(), first.get()) << "a second request decodes again";
  const AssetResponse r = serve_asset(files, "app://localhost" + key, kOrigin);
  EXPECT_EQ(r.body.get(), first.get()) << "the answer copies the file";
  const AssetResponse page = serve_asset(files, "app://localhost/signin", kOrigin);
  EXPECT_EQ(page.body.get(), files.get("/index.html").get()) << "a valid page is served without a copy";
}

// A budget of exactly the file's size keeps it and one byte less does not, so the limit is
// inclusive. A file that does not fit is still served, but decoded anew for each request.
TEST(AssetKeeping, BudgetLimitsWhatIsKept) {
  const auto fixture = build_fixture();
  struct Case {
    uint64_t budget;
    bool keeps_script;
  };
  const std::string script = file("assets/index-AbC_12-x.js");
  const Case cases[] = {{0, false}, {script.size() - 1, false}, {script.size(), true}, {1 << 20, true}};
  for (const Case& c : cases) {
    const EmbeddedFiles files(fixture.table.blob, fixture.entries, c.budget);
    const SharedBytes a = files.get("/assets/index-AbC_12-x.js");
    const SharedBytes b = files.get("/assets/index-AbC_12-x.js");
    ASSERT_TRUE(a && b) << c.budget;
    EXPECT_EQ(std::string(b->begin(), b->end()), script) << c.budget;
    // Both results are still held here, so two separate decodings cannot end up at the same
    // address and be taken for one.
    EXPECT_EQ(a.get() == b.get(), c.keeps_script) << c.budget;
    EXPECT_LE(files.kept_bytes(), c.budget);
  }
}

TEST(AssetKeeping, ManyThreadsAskingAtOnceGetTheSameBytes) {
  const auto fixture = build_fixture();
  const EmbeddedFiles files = fixture.files();
  // Sized before the threads start, so that each one writes its own element and no lock or
  // reallocation is involved.
  std::vector<SharedBytes> got(8);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop changes it while threads may still be
  // starting. The rest can be captured by reference, as all threads are joined before the locals
  // go away.
  for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = files.get("/data.json"); });
  for (auto& t : threads) t.join();
  for (const SharedBytes& b : got) {
    ASSERT_TRUE(b);
    EXPECT_EQ(std::string(b->begin(), b->end()), file("data.json"));
  }
  // Several threads may find the file not yet decoded, yet its size must be counted once and not
  // once per thread.
  EXPECT_EQ(files.kept_bytes(), file("data.json").size()) << "kept once";
  EXPECT_EQ(files.get("/data.json").get(), files.get("/data.json").get());
}

// The question is asked about the file that would really be sent, after fallbacks. It is cheap
// when that file is at most small_size bytes, is already kept, or when no file would be sent at
// all.
TEST(AssetKeeping, ServesCheaplyUntilALargeFileMustBeDecoded) {
  const auto fixture = build_fixture();
  const EmbeddedFiles files = fixture.files();
  const uint64_t script_size = file("assets/index-AbC_12-x.js").size();
  struct Case {
    std::string uri;
    uint64_t small_size;
    bool cheap;
  };
  const Case before[] = {
      {"app://localhost/assets/index-AbC_12-x.js", script_size, true},       // small enough
      {"app://localhost/assets/index-AbC_12-x.js", script_size - 1, false},  // must be decoded
      {"app://localhost/about", 1, false},           // falls back to about.html, not yet decoded
      {"app://localhost/assets/gone.js", 1, false},  // falls back to the start page, not yet decoded
  };
  // Must run before the get() calls below. It also shows that asking does not decode: the first
  // two cases name the same script, and the second would turn out cheap if the first had left it
  // kept.
  for (const Case& c : before) EXPECT_EQ(serves_cheaply(files, c.uri, kOrigin, c.small_size), c.cheap) << c.uri;
  // Decodes and keeps the two files, so the same questions with a limit of one byte now get the
  // opposite answer.
  ASSERT_TRUE(files.get("/assets/index-AbC_12-x.js"));
  ASSERT_TRUE(files.get("/index.html"));
  EXPECT_TRUE(serves_cheaply(files, "app://localhost/assets/index-AbC_12-x.js", kOrigin, 1)) << "kept now";
  EXPECT_TRUE(serves_cheaply(files, "app://localhost/assets/gone.js", kOrigin, 1)) << "start page kept now";
  const auto bare = build_fixture(/*with_index=*/false);
  const EmbeddedFiles empty = bare.files();
  EXPECT_TRUE(serves_cheaply(empty, "app://localhost/nothing", kOrigin, 1)) << "a 500 needs no decoding";
}

TEST(AssetTable, DecodesFilesLargerThanAnyFirstGuess) {
  testing::TempDir dir;
  // Both decode to far more than four times their stream, the decoder's first guess, so the
  // result must grow while decoding.
  std::string big;
  // The number cycles through 97 values, so the text repeats and compresses far better than four
  // to one, up to at least 409600 bytes.
  for (int i = 0; big.size() < (400 << 10); ++i) big += "export const line" + std::to_string(i % 97) + " = 1;\n";
  const std::string runs(1 << 20, 'z');
  dir.write("big.js", big);
  dir.write("runs.txt", runs);
  auto built = embed::build_table(dir.path(), 2);
  ASSERT_TRUE(built) << built.error();
  const auto entries = built->views();
  const EmbeddedFiles files(built->blob, entries);
  for (const auto& [key, content] : {std::pair<std::string, const std::string*>{"/big.js", &big}, {"/runs.txt", &runs}}) {
    const SharedBytes bytes = files.get(key);
    ASSERT_TRUE(bytes) << key;
    // Compared inside EXPECT_TRUE so that a failure prints the key and not hundreds of kilobytes
    // of text.
    EXPECT_TRUE(std::string(bytes->begin(), bytes->end()) == *content) << key;
    const EmbeddedEntry& e = *std::find_if(entries.begin(), entries.end(), [&](const auto& x) { return x.path == key; });
    // Guards the premise of the test. If the files compressed less well, the first guess might
    // suffice and growing would go untested.
    ASSERT_LT(e.compressed_size * 4, e.size) << key;
    const std::span<const uint8_t> stream(built->blob.data() + e.offset, e.compressed_size);
    // The limit is exact: one byte below the true size fails, and the true size succeeds.
    EXPECT_FALSE(brotli_decompress(stream, e.size - 1)) << key << " decodes past the recorded size";
    EXPECT_TRUE(brotli_decompress(stream, e.size)) << key;
  }
}

TEST(AssetTable, BuilderFailsNamingAnUnreadableFile) {
  testing::TempDir dir;
  dir.write("index.html", kIndexHtml);
  const auto dangling = dir.path() / "assets" / "gone.js";
  std::filesystem::create_directories(dangling.parent_path());
  // A link without a target is listed in its folder but cannot be read, which gives an unreadable
  // file whatever user runs the test.
  ASSERT_EQ(symlink("/nonexistent/target.js", dangling.c_str()), 0);
  auto built = embed::build_table(dir.path(), 2);
  ASSERT_FALSE(built);
  // The build has to stop and name the file; leaving it out would produce a table whose page later
  // misses a script.
  EXPECT_NE(built.error().find("gone.js"), std::string::npos) << built.error();
}

TEST(AssetTable, TheBuildsPolicyFileIsNotServed) {
  testing::TempDir dir;
  dir.write("index.html", kIndexHtml);
  // Dot names directly in the top folder are left out, whether a file as here or a whole folder as
  // in the next line.
  dir.write(".content-security-policy", "script-src 'self'\n");
  dir.write(".hidden/x.js", "x");
  dir.write("assets/.keep.js", "k");  // a dot file below the top is a web file like any other
  auto built = embed::build_table(dir.path(), 2);
  ASSERT_TRUE(built) << built.error();
  std::vector<std::string> keys;
  for (const auto& e : built->entries) keys.push_back(e.path);
  // Sorted so that the check does not depend on the order in which the builder lists files.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"/assets/.keep.js", "/index.html"}));
}

TEST(AssetTable, BuilderFailsOnMissingFolder) {
  auto built = embed::build_table("/nonexistent/dist", 2);
  ASSERT_FALSE(built);
  EXPECT_NE(built.error().find("/nonexistent/dist"), std::string::npos);
}

// Leading white space and the case of tags are ignored. In the WebP case the four bytes after RIFF
// are arbitrary, so they must not be matched. The wasm case gives its length of 8 explicitly,
// because the literal starts with a zero byte and would otherwise end there.
TEST(ContentTypes, SniffingTable) {
  struct Case {
    std::string bytes;
    std::string_view type;
  };
  const Case cases[] = {
      {"  \n<!DOCTYPE HTML>", "text/html"},
      {"<html>", "text/html"},
      {"<p>x", "text/html"},
      {"<pre>", ""},  // "<p" must be followed by space or ">"
      {"\x89PNG\r\n\x1a\nrest", "image/png"},
      {"\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"GIF89a..", "image/gif"},
      {"RIFF1234WEBPVP8 ", "image/webp"},
      {std::string("\0asm\1\0\0\0", 8), "application/wasm"},
      {"wOF2....", "font/woff2"},
      {"console.log(1)", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(sniff_content_type(bytes), c.type) << c.bytes;
  }
}

// Two defaults must be kept apart: an unknown extension such as .map gives text/html, while no
// extension gives application/octet-stream. A dot in a folder name does not count, so
// "dir.d/noext" has none.
TEST(ContentTypes, ExtensionTable) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a.css", "text/css"},         {"a.less", "text/css"},      {"a.sass", "text/css"},
      {"a.styl", "text/css"},        {"a.csv", "text/csv"},       {"a.html", "text/html"},
      {"a.ico", "image/vnd.microsoft.icon"}, {"a.js", "text/javascript"}, {"a.mjs", "text/javascript"},
      {"a.json", "application/json"}, {"a.jsonld", "application/ld+json"}, {"a.mp4", "video/mp4"},
      {"a.bin", "application/octet-stream"}, {"a.rtf", "application/rtf"}, {"a.svg", "image/svg+xml"},
      {"a.txt", "text/plain"},       {"dir.d/noext", "application/octet-stream"}, {"a.map", "text/html"},
      {"a.JS", "text/javascript"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(extension_content_type(path), type) << path;
}

}  // namespace
}  // namespace sundew
