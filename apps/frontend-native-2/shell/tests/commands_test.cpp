// The command bridge: message decoding, caller checks, routing and the plug-ins' answers.
#include <gtest/gtest.h>

#include <glib.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/commands.h"
#include "app/run.h"
#include "context/permissions.h"
#include "core/text.h"
#include "fake_window.h"
#include "https_server.h"
#include "plugins/plugins.h"
#include "web_fixture.h"

namespace sundew {
namespace {

using testing::FakeWindow;

// A plug-in named "window" whose "minimize" reads an integer argument.
class ProbePlugin final : public Plugin {
 public:
  // Takes the name of a plug-in the real permission lists know, so that its commands get past the
  // permission check and reach handle().
  std::string_view name() const override { return "window"; }
  // The work sits in handle(), which needs no App, so that the router tests can run the plug-in
  // without building an application.
  bool invoke(App&, CommandCall& call) override { return handle(call); }
  bool handle(CommandCall& call) {
    // Returning false without replying tells the router that the command is unknown; the router
    // then sends the "not found" answer itself.
    if (call.command != "minimize") return false;
    // Both steps throw on bad input: at() when "n" is absent, get<int>() when it is a string.
    // Neither is caught here; the router turns them into an "invalid args" answer.
    const int n = call.args.at("n").get<int>();
    call.reply(std::to_string(n * 2));
    return true;
  }
};

// A command's result flattened for comparison: the JSON text of the value when ok, otherwise the
// error message.
struct Answer {
  bool ok;
  std::string text;
};

// Runs the router with the real permission lists but with callbacks of its own in place of an
// application, so that routing and refusals are tested alone.
class RouterTest : public ::testing::Test {
 protected:
  RouterTest() : router{permission_lists(), "app://localhost", {}, {}, {}} {
    router.app_command = [](std::string_view name, const Json&, Reply& reply) {
      // False means "not an application command" and must come without a reply, since the router
      // answers in that case and a second reply would break the count in send().
      if (name != "toggle_main_window") return false;
      reply(std::string("null"));
      return true;
    };
    // Null stands for a plug-in that is not loaded, which the router reports differently from a
    // command that is not permitted.
    router.plugin = [this](std::string_view name) -> Plugin* { return name == "window" ? &probe : nullptr; };
    router.run = [this](Plugin&, CommandCall& call) { return probe.handle(call); };
  }
  Answer send(FakeWindow& w, std::string_view message, size_t limit = kMaxMessageBytes) {
    // The marker remains if no reply comes. It is read right after dispatch, so these commands
    // have to answer before dispatch_message() returns.
    Answer a{false, "<no reply>"};
    int replies = 0;
    dispatch_message(router, w, message, [&](Result<std::string> r) {
      ++replies;
      a = r ? Answer{true, r.value()} : Answer{false, r.error()};
    }, limit);
    // Each message gets exactly one reply, whether it succeeds, is refused or cannot be parsed.
    // With none the page would wait on, and a second would belong to no request.
    EXPECT_EQ(replies, 1) << message;
    return a;
  }
  ProbePlugin probe;
  CommandRouter router;
};

// The messages tell the stages apart. set_title is stopped by the permission lists,
// overlay-titlebar passes them but has no plug-in here, and maximize reaches the plug-in, which
// does not know it. An application command that is unknown is "not found" and not "not allowed".
// The minimize case traces the whole way: 21 goes in and 42 comes back.
TEST_F(RouterTest, Table) {
  FakeWindow main("main");
  struct Case {
    std::string message;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {R"({"cmd":"toggle_main_window"})", true, "null"},
      {R"({"cmd":"toggle_main_window","args":null})", true, "null"},
      {R"({"cmd":"nope"})", false, "Command nope not found"},
      {R"({"cmd":"toggle_main_window_x"})", false, "Command toggle_main_window_x not found"},
      {R"({"cmd":"plugin:window|minimize","args":{"n":21}})", true, "42"},
      {R"({"cmd":"plugin:window|minimize","args":{"n":"21"}})", false, ""},
      {R"({"cmd":"plugin:window|minimize","args":{}})", false, ""},
      {R"({"cmd":"plugin:window|maximize"})", false, "Command plugin:window|maximize not found"},
      {R"({"cmd":"plugin:window|set_title","args":{"title":"x"}})", false,
       "Command plugin:window|set_title not allowed by ACL"},
      {R"({"cmd":"plugin:window|unmaximize"})", false, "Command plugin:window|unmaximize not allowed by ACL"},
      {R"({"cmd":"plugin:overlay-titlebar|show_snap_overlay"})", false, "plugin overlay-titlebar not found"},
      {R"({"cmd":"plugin:nothing|x"})", false, "Command plugin:nothing|x not allowed by ACL"},
      {R"({"cmd":"plugin:window"})", false, "Command plugin:window not allowed by ACL"},
      {R"({"cmd":42})", false, "invalid command message"},
      {R"({"args":{}})", false, "invalid command message"},
      {R"([1,2])", false, "invalid command message"},
      {R"({"cmd":"toggle_main_window")", false, "invalid command message"},
      {"", false, "invalid command message"},
  };
  for (const Case& c : cases) {
    const Answer a = send(main, c.message);
    EXPECT_EQ(a.ok, c.ok) << c.message << " -> " << a.text;
    // The cases with no expected text fail inside the JSON library, whose wording is not pinned
    // down; the check after the loop looks at the start of one such message.
    if (!c.text.empty()) {
      EXPECT_EQ(a.text, c.text) << c.message;
    }
  }
  const Answer typed = send(main, R"({"cmd":"plugin:window|minimize","args":{"n":"21"}})");
  EXPECT_TRUE(typed.text.starts_with("invalid args for command plugin:window|minimize")) << typed.text;
}

TEST_F(RouterTest, CallersOutsideTheOwnOriginOrWindowAreRefused) {
  // Holds the window name fixed and varies the page address. The own origin appears here only in
  // the path of a foreign address, which must not count.
  FakeWindow foreign("main", "https://evil.example/app://localhost/");
  EXPECT_EQ(send(foreign, R"({"cmd":"plugin:window|minimize","args":{"n":1}})").text,
            "Command plugin:window|minimize not allowed by ACL");
  EXPECT_EQ(send(foreign, R"({"cmd":"toggle_main_window"})").text, "Command toggle_main_window not allowed by ACL");
  // This address begins with the very characters of the own origin, so a plain prefix comparison
  // would let it through; the host has to end where the origin ends.
  FakeWindow lookalike("main", "app://localhost.evil/");
  EXPECT_FALSE(send(lookalike, R"({"cmd":"toggle_main_window"})").ok);
  // Here the origin is right and only the window name differs, so the refusal comes from the
  // window part of the permissions.
  FakeWindow other("settings");
  EXPECT_EQ(send(other, R"({"cmd":"plugin:window|minimize","args":{"n":1}})").text,
            "Command plugin:window|minimize not allowed by ACL");
}

TEST_F(RouterTest, OversizedPayloadIsRefusedBeforeParsing) {
  FakeWindow main("main");
  // The padding goes into an argument that the probe ignores, so the message is valid in all but
  // its length: over 300 bytes against a limit of 256.
  const std::string message = R"({"cmd":"plugin:window|minimize","args":{"n":1,"pad":")" + std::string(300, 'x') + "\"}}";
  const Answer a = send(main, message, 256);
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.text.starts_with("command payload too large")) << a.text;
  // The limit is inclusive: the same message passes when the limit equals its exact length.
  EXPECT_TRUE(send(main, message, message.size()).ok);
}

TEST(ReplyText, OkAndErrorForms) {
  // A successful result is JSON text already and is inserted as it is, so 42 stays a number and is
  // not quoted.
  EXPECT_EQ(reply_text(std::string("42")), R"({"ok":true,"value":42})");
  EXPECT_EQ(reply_text(std::string("")), R"({"ok":true,"value":null})");
  // The quotes must be escaped, and the byte FF is not valid UTF-8, which the JSON library by
  // default refuses to write. The reply must parse all the same, so the check covers the text
  // before that byte and leaves open what replaces it.
  const Json err = Json::parse(reply_text(Error{"bad \"x\" \xFF"}));
  EXPECT_FALSE(err["ok"].get<bool>());
  EXPECT_TRUE(err["error"].get<std::string>().starts_with("bad \"x\" "));
}

// Sends one command through the application's router as the main window's page would, and waits for its answer;
// `answered_on` receives the thread the answer came from.
Answer call(App& app, std::string_view cmd, const Json& args, std::thread::id* answered_on = nullptr) {
  FakeWindow window{"main"};
  // Shared because the callback may be copied, which a promise alone does not allow, and because a
  // worker may still be inside the callback when this function returns.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  const std::string message = Json{{"cmd", cmd}, {"args", args}}.dump();
  dispatch_message(app_router(app), window, message, [promise, answered_on](Result<std::string> r) {
    // Written before set_value(), which makes the write visible to the waiting thread once get()
    // returns. In the other order the caller could read the id too early.
    if (answered_on) *answered_on = std::this_thread::get_id();
    promise->set_value(r ? Answer{true, r.value()} : Answer{false, r.error()});
  });
  // Blocks the calling thread, so a command whose answer needed this thread's main loop to run
  // would never return here.
  return future.get();
}

// Real plug-ins behind the real router, with the data, cache and Downloads folders in a temporary home.
class AppCommandsTest : public ::testing::Test {
 protected:
  // Starts an application with `plugins` (replacing one started before); `change` adjusts its context first.
  void start(std::vector<std::unique_ptr<Plugin>> plugins, const std::function<void(AppContext&)>& change = {}) {
    // The folders are given to the application, not taken from the environment: GLib reads HOME
    // and the XDG folders once per process, so a later test would find an earlier test's folders.
    LaunchOptions launch;
    launch.folders = {home_.path() / "data" / "app.sundew.notes", home_.path() / "cache" / "app.sundew.notes", downloads_};
    AppContext context = build_context();
    // The context is adjusted before it is moved into the App; a change made afterwards would not
    // reach the application.
    if (change) change(context);
    AppHooks hooks;
    hooks.invoke_handler = dispatch_app_command;
    // Ends the previous application before the next one is built. The assignment alone would
    // construct the new one first, and for a while both would use the same folders.
    app_.reset();
    app_ = std::make_unique<App>(std::move(context), std::move(plugins), std::move(hooks), std::move(launch));
    auto started = app_->initialize_plugins();
    // ASSERT_TRUE returns from the function it stands in, so start() has to return void.
    ASSERT_TRUE(started) << started.error();
  }
  Answer call(std::string_view cmd, const Json& args, std::thread::id* answered_on = nullptr) {
    // The qualified name is needed: this member hides the free function of the same name.
    return sundew::call(*app_, cmd, args, answered_on);
  }

  // The order of these members matters. downloads_ is computed from home_, and app_ comes last so
  // that it is destroyed first, while the objects for its folders still exist.
  testing::TempDir home_;
  std::filesystem::path downloads_ = home_.path() / "Downloads";
  std::unique_ptr<App> app_;
};

// The page's file, opener, store, HTTP and sign-in commands.
class PluginCommandsTest : public AppCommandsTest {
 protected:
  void SetUp() override {
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(make_fs_plugin());
    plugins.push_back(make_opener_plugin());
    plugins.push_back(make_store_plugin());
    plugins.push_back(make_http_plugin());
    plugins.push_back(make_auth_client_plugin());
    start(std::move(plugins));
  }
  // The form in which binary data crosses the JSON bridge: an object whose single key holds the
  // bytes as base64.
  static Json bytes(std::string_view s) { return Json{{"__sundew_bytes", base64_encode(s)}}; }
  // Stream buffer iterators copy every byte, including white space. A file that cannot be opened
  // reads as no text, so comparing with "keep" also fails when the file was deleted.
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(PluginCommandsTest, WriteFileIntoDownloads) {
  // Relative paths sent with this baseDir land in the Downloads folder, as the reads below
  // confirm; the other file tests rely on the same value.
  const Json opts{{"baseDir", 7}};
  Answer a = call("plugin:fs|write_file", {{"path", "Notes é.md"}, {"data", bytes("# one")}, {"options", opts}});
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(read(downloads_ / "Notes é.md"), "# one");
  // The new content is shorter than the old on purpose. Overwriting without cutting the file would
  // leave "2 one".
  a = call("plugin:fs|write_file", {{"path", "Notes é.md"}, {"data", bytes("2")}, {"options", opts}});
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(read(downloads_ / "Notes é.md"), "2") << "an existing file is replaced";
  a = call("plugin:fs|write_file", {{"path", "empty.bin"}, {"data", bytes("")}, {"options", opts}});
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_TRUE(std::filesystem::exists(downloads_ / "empty.bin"));
  EXPECT_EQ(std::filesystem::file_size(downloads_ / "empty.bin"), 0u);
}

TEST_F(PluginCommandsTest, WriteFileRefusals) {
  std::filesystem::create_directories(downloads_ / "sub");
  home_.write("secret", "keep");
  // The link lies in Downloads but leads to a file outside it, so a check of the name alone would
  // accept it and the write would destroy the secret.
  ASSERT_EQ(symlink((home_.path() / "secret").c_str(), (downloads_ / "out").c_str()), 0);
  const Json opts{{"baseDir", 7}};
  // Writing is allowed only directly in Downloads: sub/x.md is refused although its folder exists.
  // The others leave the folder through a parent step, an absolute path or a link.
  for (const char* path : {"sub/x.md", "../x.md", "/tmp/x.md", "out"}) {
    const Answer a = call("plugin:fs|write_file", {{"path", path}, {"data", bytes("x")}, {"options", opts}});
    EXPECT_FALSE(a.ok) << path;
    // The message repeats the path as the page sent it, not the place it resolved to.
    EXPECT_EQ(a.text, std::string("forbidden path: ") + path);
  }
  EXPECT_EQ(read(home_.path() / "secret"), "keep");
  EXPECT_FALSE(std::filesystem::exists(downloads_ / "sub" / "x.md"));
  // Reading is stopped by the permission lists, so this answer has the router's wording and not
  // the "forbidden path" of the plug-in.
  const Answer r = call("plugin:fs|read_file", {{"path", "x"}, {"options", opts}});
  EXPECT_EQ(r.text, "Command plugin:fs|read_file not allowed by ACL");
  const Answer bad = call("plugin:fs|write_file", {{"path", 5}, {"data", bytes("x")}, {"options", opts}});
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(bad.text.starts_with("invalid args")) << bad.text;
}

TEST_F(PluginCommandsTest, TheDownloadsFolderItselfCannotBeDestroyed) {
  home_.write("Downloads/keep.txt", "keep");
  // A link inside the folder that leads back to the folder itself. Its own name looks like an
  // ordinary entry, so the commands have to judge what it resolves to.
  ASSERT_EQ(symlink(downloads_.c_str(), (downloads_ / "self").c_str()), 0);
  const Json opts{{"baseDir", 7}};
  const Json recursive{{"baseDir", 7}, {"recursive", true}};
  struct Case {
    const char* name;
    const char* cmd;
    Json args;
  };
  // Each case reaches the folder itself in some way, directly, by its absolute path or through the
  // link. The rename cases cover both directions, since moving the folder away and replacing it
  // would each lose its content.
  const Case cases[] = {
      {"remove \"\"", "plugin:fs|remove", {{"path", ""}, {"options", recursive}}},
      {"remove through a link", "plugin:fs|remove", {{"path", "self"}, {"options", recursive}}},
      {"remove by absolute path", "plugin:fs|remove", {{"path", downloads_.string()}, {"options", {{"recursive", true}}}}},
      {"rename it away", "plugin:fs|rename", {{"oldPath", ""}, {"newPath", "moved"}, {"options", {{"oldPathBaseDir", 7}, {"newPathBaseDir", 7}}}}},
      {"rename through a link", "plugin:fs|rename", {{"oldPath", "self"}, {"newPath", "moved"}, {"options", {{"oldPathBaseDir", 7}, {"newPathBaseDir", 7}}}}},
      {"rename over it", "plugin:fs|rename", {{"oldPath", "keep.txt"}, {"newPath", ""}, {"options", {{"oldPathBaseDir", 7}, {"newPathBaseDir", 7}}}}},
      {"truncate it", "plugin:fs|truncate", {{"path", ""}, {"options", opts}}},
      {"truncate through a link", "plugin:fs|truncate", {{"path", "self"}, {"options", opts}}},
  };
  for (const Case& c : cases) {
    const Answer a = call(c.cmd, c.args);
    EXPECT_FALSE(a.ok) << c.name;
    EXPECT_TRUE(a.text.starts_with("forbidden path: ")) << c.name << ": " << a.text;
    // Checked after every command, as the cases share one folder and damage done by one would
    // otherwise be blamed on a later one.
    EXPECT_EQ(read(downloads_ / "keep.txt"), "keep") << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(downloads_ / "moved"));
}

TEST_F(PluginCommandsTest, ARecursiveRemoveLeavesWhatLinksPointAt) {
  home_.write("outside/secret.txt", "keep");
  home_.write("Downloads/folder/a.txt", "a");
  // Deleting through this link would empty a folder that was never named in the request.
  ASSERT_EQ(symlink((home_.path() / "outside").c_str(), (downloads_ / "folder" / "out").c_str()), 0);
  // This one leads back to the parent of the folder being removed: following it would delete
  // other.txt and then come round to the same folder again.
  ASSERT_EQ(symlink(downloads_.c_str(), (downloads_ / "folder" / "home").c_str()), 0);
  home_.write("Downloads/other.txt", "other");
  const Answer a = call("plugin:fs|remove", {{"path", "folder"}, {"options", {{"baseDir", 7}, {"recursive", true}}}});
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_FALSE(std::filesystem::exists(downloads_ / "folder"));
  EXPECT_EQ(read(home_.path() / "outside" / "secret.txt"), "keep");
  EXPECT_EQ(read(downloads_ / "other.txt"), "other");
  // A link named by the page is removed as a link.
  ASSERT_EQ(symlink((downloads_ / "other.txt").c_str(), (downloads_ / "alias").c_str()), 0);
  ASSERT_TRUE(call("plugin:fs|remove", {{"path", "alias"}, {"options", {{"baseDir", 7}}}}).ok);
  // symlink_status() looks at the link itself. A plain exists() follows it and would report on
  // other.txt instead.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(downloads_ / "alias")));
  EXPECT_EQ(read(downloads_ / "other.txt"), "other");
}

TEST_F(PluginCommandsTest, EveryFileCommandAnswersFromAWorker) {
  const Json opts{{"baseDir", 7}};
  home_.write("Downloads/a.txt", "abc");
  home_.write("Downloads/gone.txt", "x");
  struct Case {
    const char* cmd;
    Json args;
  };
  // The order matters, because the cases build on each other: copy_file makes the b.txt that
  // rename moves to r.txt, and truncate shortens a.txt only after the copy. So r.txt must end with
  // "abc" while a.txt ends with "a".
  const Case cases[] = {
      {"plugin:fs|write_file", {{"path", "w.txt"}, {"data", bytes("w")}, {"options", opts}}},
      {"plugin:fs|write_text_file", {{"path", "t.txt"}, {"data", bytes("t")}, {"options", opts}}},
      {"plugin:fs|create", {{"path", "c.txt"}, {"options", opts}}},
      {"plugin:fs|mkdir", {{"path", "d"}, {"options", opts}}},
      {"plugin:fs|copy_file", {{"fromPath", "a.txt"}, {"toPath", "b.txt"}, {"options", {{"fromPathBaseDir", 7}, {"toPathBaseDir", 7}}}}},
      {"plugin:fs|rename", {{"oldPath", "b.txt"}, {"newPath", "r.txt"}, {"options", {{"oldPathBaseDir", 7}, {"newPathBaseDir", 7}}}}},
      {"plugin:fs|truncate", {{"path", "a.txt"}, {"len", 1}, {"options", opts}}},
      {"plugin:fs|remove", {{"path", "gone.txt"}, {"options", opts}}},
  };
  for (const Case& c : cases) {
    std::thread::id answered_on;
    const Answer a = call(c.cmd, c.args, &answered_on);
    EXPECT_TRUE(a.ok) << c.cmd << ": " << a.text;
    // File work can block, so the reply has to come from another thread than the one that sent the
    // command.
    EXPECT_NE(answered_on, std::this_thread::get_id()) << c.cmd << " ran on the calling thread";
  }
  EXPECT_EQ(read(downloads_ / "a.txt"), "a");
  EXPECT_EQ(read(downloads_ / "r.txt"), "abc");
  EXPECT_TRUE(std::filesystem::is_directory(downloads_ / "d"));
  EXPECT_FALSE(std::filesystem::exists(downloads_ / "gone.txt"));
}

TEST_F(PluginCommandsTest, HttpScopeAndOpenerScope) {
  // The address uses plain http and is outside the configured scope, so it is refused before a
  // request exists. The next one differs in scheme and port and is accepted.
  Answer a = call("plugin:http|fetch", {{"clientConfig", {{"url", "http://127.0.0.1:4202/"}, {"method", "GET"}}}});
  EXPECT_EQ(a.text, "url not allowed on the configured scope: http://127.0.0.1:4202/");
  a = call("plugin:http|fetch", {{"clientConfig", {{"url", "https://127.0.0.1:1/"}, {"method", "GET"}}}});
  ASSERT_TRUE(a.ok) << a.text;
  // An accepted fetch answers with a plain number, the id of the request, without waiting for the
  // connection to succeed. The cancel uses that id and leaves no request pending.
  const Answer cancel = call("plugin:http|fetch_cancel", {{"rid", std::stoul(a.text)}});
  EXPECT_TRUE(cancel.ok);
  const Answer opened = call("plugin:opener|open_url", {{"url", "file:///etc/passwd"}});
  EXPECT_EQ(opened.text, "Not allowed to open url file:///etc/passwd");
  // The scheme alone is not enough to pass: a mail link that names a local file to attach is
  // refused as a whole.
  const Answer attach = call("plugin:opener|open_url", {{"url", "mailto:a@example.com?attach=/etc/passwd"}});
  EXPECT_EQ(attach.text, "Not allowed to open url mailto:a@example.com?attach=/etc/passwd");
}

// The updater's check and download, against endpoints of the test.
class UpdaterCommands : public AppCommandsTest {
 protected:
  // Loads the updater alone and passes `change` on, so that each caller sets the endpoint and
  // bounds before the plug-in is initialised. Every call replaces the running application.
  void start_updater(const std::function<void(AppContext&)>& change) {
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(make_updater_plugin());
    start(std::move(plugins), change);
  }
};

// An update endpoint other than https is refused before anything is fetched, with the message the page shows.
TEST_F(UpdaterCommands, AnEndpointWithoutTlsIsRefusedWithItsMessage) {
  // The upper-case scheme is there because schemes are case-insensitive, and the ftp one shows
  // that the rule is "https only" and not "anything but http".
  for (const char* endpoint : {"http://127.0.0.1:4203/api/update", "ftp://updates.example/api", "HTTP://updates.example/"}) {
    start_updater([&](AppContext& c) { c.updater.endpoints = {endpoint}; });
    const Answer a = call("plugin:updater|check", Json::object());
    EXPECT_FALSE(a.ok) << endpoint;
    EXPECT_EQ(a.text, "The configured updater endpoint must use a secure protocol like `https`.") << endpoint;
  }
}

// `opening` followed by `filler` bytes of 'x', gzip-compressed: a small answer that decodes to a large one.
std::string gzipped(std::string_view opening, size_t filler) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own,
  // to match the "gzip" encoding the server announces.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  const std::string chunk(1 << 20, 'x');
  std::string out;
  char buf[1 << 16];
  const auto feed = [&](std::string_view in, int flush) {
    // The cast is needed because next_in is declared without const by default; deflate() only
    // reads from it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    // A completely filled output buffer may mean that more output is waiting, so deflate() is
    // called again until it leaves room. By then it has also taken all of the input.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(opening, Z_NO_FLUSH);
  // Feeds the filler from a single 1 MiB chunk, so that the large text is never held in memory.
  // With 64 MiB that makes 64 full pieces; any remainder would go out as a shorter last one.
  for (size_t left = filler; left > 0; left -= std::min(left, chunk.size())) {
    feed(std::string_view(chunk).substr(0, std::min(left, chunk.size())), Z_NO_FLUSH);
  }
  // Writes what zlib still holds and the gzip trailer; without it the stream would be cut short.
  feed({}, Z_FINISH);
  deflateEnd(&z);
  return out;
}

// A manifest or package longer than the updater's bound is refused while it arrives, whether its length is
// announced or not, or once decoded: the endpoint's answers go on until the updater hangs up, and it takes
// little of them.
TEST_F(UpdaterCommands, OversizedManifestsAndPackagesAreRefusedWithoutReadingThemWhole) {
  // The certificate has to exist before the server is created from the same folder.
  ASSERT_TRUE(testing::make_certificate(home_.path()));
  testing::HttpsServer server(home_.path());
  // The bounds are taken from the built context, so the expected messages follow the configuration
  // instead of repeating its numbers.
  const AppContext defaults = build_context();
  // What the loopback connection's buffers may hold beyond what the updater read. An answer whose announced
  // length is over the bound is refused before its body is read; one without is read up to the bound.
  constexpr uint64_t kBuffered = 48ull << 20;
  // The server stops by itself at kSafetyBytes. Were the allowance as large, the checks on sent
  // bytes could pass even though the updater had read everything.
  static_assert(kBuffered < testing::HttpsServer::kSafetyBytes);
  // The most the server may have sent for a refused answer. Announced, that is the 48 MiB
  // allowance alone; unannounced with a bound of 4 MiB it is 4 + 48 = 52 MiB.
  const auto most_sent = [&](const testing::HttpsAnswer& answer, uint64_t bound) {
    return (answer.announced ? 0 : bound) + kBuffered;
  };
  const auto updater_with = [&](std::string_view manifest_path, uint64_t max_package_bytes) {
    start_updater([&](AppContext& c) {
      c.updater.endpoints = {server.url(manifest_path)};
      c.updater.max_package_bytes = max_package_bytes;
      // Makes the updater accept the test server's own certificate, so the connection is really
      // made over TLS and the refusals below come from the size.
      c.extra_ca_file = (home_.path() / "cert.pem").string();
    });
  };
  const auto too_large = [&](const std::string& path, uint64_t bound) {
    return "the answer of " + server.url(path) + " is larger than " + std::to_string(bound) + " bytes";
  };

  struct ManifestCase {
    const char* path;
    testing::HttpsAnswer answer;
  };
  // The JSON is left open inside the notes text, so the filler that follows simply continues that
  // string and the manifest never becomes complete.
  const std::string opening = R"({"version":"9.9.9","notes":")";
  // Runs of one letter compress extremely well, so 64 MiB travel as a small body. Only counting
  // the decoded bytes can catch it.
  const std::string bomb = gzipped(opening, 64u << 20);
  const ManifestCase manifests[] = {
      {"/endless", {200, opening, true, std::nullopt, ""}},
      {"/announced", {200, opening, true, uint64_t(1) << 30, ""}},
      // Its announced length is the compressed one, well within the bound; what it decodes to is not.
      {"/compressed", {200, bomb, false, bomb.size(), "gzip"}},
  };
  for (const ManifestCase& m : manifests) {
    server.answer(m.path, m.answer);
    updater_with(m.path, defaults.updater.max_package_bytes);
    const Answer a = call("plugin:updater|check", Json::object());
    EXPECT_FALSE(a.ok) << m.path;
    // All three cases give the same message with the manifest's bound, although one is refused by
    // its announced length, one while it arrives and one while it is decoded.
    EXPECT_EQ(a.text, too_large(m.path, defaults.updater.max_manifest_bytes)) << m.path;
    // One request only: an answer that is too large must not be tried again.
    EXPECT_EQ(server.requests(m.path), 1) << m.path;
    EXPECT_LT(server.sent(m.path), most_sent(m.answer, defaults.updater.max_manifest_bytes)) << m.path;
  }

  struct PackageCase {
    const char* name;
    testing::HttpsAnswer answer;
    uint64_t bound;
  };
  // The announced case is over the limit by a single byte, the smallest excess that has to be
  // refused. In the other the bound itself is lowered for the test.
  const PackageCase packages[] = {
      // Over the updater's own bound, announced before the body comes.
      {"/announced.tar.gz", {200, "", true, defaults.updater.max_package_bytes + 1, ""}, defaults.updater.max_package_bytes},
      // No length given: counted as it arrives (a lower bound, so the test need not take hundreds of megabytes).
      {"/endless.tar.gz", {200, "", true, std::nullopt, ""}, 4u << 20},
  };
  // Offers the package at `path` and downloads it with the bound `bound`.
  const auto download = [&](const std::string& path, uint64_t bound) {
    const Json manifest{{"version", "9.9.9"}, {"url", server.url(path)}, {"signature", "c2lnbmF0dXJl"}};
    // The endpoint offers a version whose address is the package under test, so that the download
    // goes through the same check as in the application.
    server.answer("/api/update", testing::HttpsAnswer::fixed(manifest.dump()));
    updater_with("/api/update", bound);
    const Answer found = call("plugin:updater|check", Json::object());
    // A failed check is returned as the result, so its message appears in the caller's comparison
    // instead of a parse error on the next line.
    if (!found.ok) return found;
    // The download refers to the update by the id that the check handed out, so a check must come
    // first on the same application.
    return call("plugin:updater|download", {{"rid", Json::parse(found.text).at("rid")}});
  };
  for (const PackageCase& p : packages) {
    server.answer(p.name, p.answer);
    const Answer a = download(p.name, p.bound);
    EXPECT_FALSE(a.ok) << p.name;
    EXPECT_EQ(a.text, too_large(p.name, p.bound)) << p.name;
    EXPECT_EQ(server.requests(p.name), 1) << p.name;
    EXPECT_LT(server.sent(p.name), most_sent(p.answer, p.bound)) << p.name;
    // It would be as long again: later checks find no update in that offer, so it is not fetched again.
    EXPECT_EQ(call("plugin:updater|check", Json::object()).text, "null") << p.name;
    // The count covers both the download and the later check, so it is still one when the package
    // was left alone.
    EXPECT_EQ(server.requests(p.name), 1) << p.name;
  }

  // A package within the bound is taken whole and goes on to its signature check.
  server.answer("/small.tar.gz", testing::HttpsAnswer::fixed(std::string(64 << 10, 'p')));
  // 64 KiB against a bound of 4 MiB. The failure is expected, but its message comes from the
  // signature step, which shows that the size check let the package pass.
  const Answer a = download("/small.tar.gz", 4u << 20);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "invalid signature file");
  // Equality and not an upper limit: the whole package was sent, and sent once.
  EXPECT_EQ(server.sent("/small.tar.gz"), 64u << 10);
}

TEST_F(PluginCommandsTest, AuthorizationValueSurvivesInClerkStore) {
  Answer a = call("plugin:clerk|get_client_authorization_header", Json::object());
  EXPECT_EQ(a.text, "null");
  a = call("plugin:clerk|set_client_authorization_header", {{"header", "Bearer abc"}});
  ASSERT_TRUE(a.ok) << a.text;
  a = call("plugin:clerk|get_client_authorization_header", Json::object());
  // The value comes back as JSON text, so the quotes are part of the answer.
  EXPECT_EQ(a.text, "\"Bearer abc\"");
  // Read from the disk and not through the plug-in: setting the value must save it at once, as the
  // test calls no save command.
  const Json saved = Json::parse(read(home_.path() / "data" / "app.sundew.notes" / "clerk-store"));
  EXPECT_EQ(saved["authorization"], "Bearer abc");
  a = call("plugin:clerk|initialize", Json::object());
  EXPECT_EQ(Json::parse(a.text)["publishableKey"], "pk_test_MTI3LjAuMC4xOjQyMDEk");
}

TEST_F(PluginCommandsTest, StoreNamesCannotLeaveTheDataFolder) {
  // A store name must be a bare file name. Even "a/b.json", which would stay below the data
  // folder, is refused because it contains a folder.
  for (const char* path : {"../evil.json", "/etc/passwd", "a/b.json", ""}) {
    const Answer a = call("plugin:store|load", {{"path", path}});
    EXPECT_FALSE(a.ok) << path;
  }
  const Answer rid = call("plugin:store|load", {{"path", "settings.json"}});
  ASSERT_TRUE(rid.ok) << rid.text;
  // Later store commands name the store by this number and not by its path, so the path is checked
  // just once, on loading.
  const uint64_t id = std::stoul(rid.text);
  ASSERT_TRUE(call("plugin:store|set", {{"rid", id}, {"key", "theme"}, {"value", "dark"}}).ok);
  // The answer is a pair of the value and whether the key exists. The flag is what separates a
  // missing key from one whose stored value is null.
  EXPECT_EQ(call("plugin:store|get", {{"rid", id}, {"key", "theme"}}).text, R"(["dark",true])");
  EXPECT_EQ(call("plugin:store|get", {{"rid", id}, {"key", "none"}}).text, R"([null,false])");
  // Saved explicitly before the file is read, so the next check does not depend on when the store
  // would write by itself.
  ASSERT_TRUE(call("plugin:store|save", {{"rid", id}}).ok);
  EXPECT_EQ(Json::parse(read(home_.path() / "data" / "app.sundew.notes" / "settings.json"))["theme"], "dark");
  // An id that load did not hand out here has to give an error and must not reach some other
  // store.
  EXPECT_FALSE(call("plugin:store|get", {{"rid", 999}, {"key", "x"}}).ok);
}

TEST_F(PluginCommandsTest, MissingPublishableKeyFailsInitialisation) {
  AppContext context = build_context();
  context.publishable_key.clear();
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(make_auth_client_plugin());
  // A second application beside the one from SetUp(), since start() insists that initialisation
  // succeeds and here it must fail.
  App app(std::move(context), std::move(plugins), {}, {});
  auto r = app.initialize_plugins();
  // The failure arrives as a result and not as an exception, so the program can report why it does
  // not start.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Clerk: Missing publishable_key");
}

}  // namespace
}  // namespace sundew
