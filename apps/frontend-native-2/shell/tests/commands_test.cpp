// The command bridge: message decoding, caller checks, routing and the plug-ins' answers.
#include <gtest/gtest.h>

#include <glib.h>

#include <fstream>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/commands.h"
#include "app/run.h"
#include "context/permissions.h"
#include "core/text.h"
#include "fake_window.h"
#include "plugins/plugins.h"
#include "web_fixture.h"

namespace sundew {
namespace {

using testing::FakeWindow;

// A plug-in named "window" whose "minimize" reads an integer argument.
class ProbePlugin final : public Plugin {
 public:
  std::string_view name() const override { return "window"; }
  bool invoke(App&, CommandCall& call) override { return handle(call); }
  bool handle(CommandCall& call) {
    if (call.command != "minimize") return false;
    const int n = call.args.at("n").get<int>();
    call.reply(std::to_string(n * 2));
    return true;
  }
};

struct Answer {
  bool ok;
  std::string text;
};

class RouterTest : public ::testing::Test {
 protected:
  RouterTest() : router{permission_lists(), "app://localhost", {}, {}, {}} {
    router.app_command = [](std::string_view name, const Json&, Reply& reply) {
      if (name != "toggle_main_window") return false;
      reply(std::string("null"));
      return true;
    };
    router.plugin = [this](std::string_view name) -> Plugin* { return name == "window" ? &probe : nullptr; };
    router.run = [this](Plugin&, CommandCall& call) { return probe.handle(call); };
  }
  Answer send(FakeWindow& w, std::string_view message, size_t limit = kMaxMessageBytes) {
    Answer a{false, "<no reply>"};
    int replies = 0;
    dispatch_message(router, w, message, [&](Result<std::string> r) {
      ++replies;
      a = r ? Answer{true, r.value()} : Answer{false, r.error()};
    }, limit);
    EXPECT_EQ(replies, 1) << message;
    return a;
  }
  ProbePlugin probe;
  CommandRouter router;
};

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
    if (!c.text.empty()) {
      EXPECT_EQ(a.text, c.text) << c.message;
    }
  }
  const Answer typed = send(main, R"({"cmd":"plugin:window|minimize","args":{"n":"21"}})");
  EXPECT_TRUE(typed.text.starts_with("invalid args for command plugin:window|minimize")) << typed.text;
}

TEST_F(RouterTest, CallersOutsideTheOwnOriginOrWindowAreRefused) {
  FakeWindow foreign("main", "https://evil.example/app://localhost/");
  EXPECT_EQ(send(foreign, R"({"cmd":"plugin:window|minimize","args":{"n":1}})").text,
            "Command plugin:window|minimize not allowed by ACL");
  EXPECT_EQ(send(foreign, R"({"cmd":"toggle_main_window"})").text, "Command toggle_main_window not allowed by ACL");
  FakeWindow lookalike("main", "app://localhost.evil/");
  EXPECT_FALSE(send(lookalike, R"({"cmd":"toggle_main_window"})").ok);
  FakeWindow other("settings");
  EXPECT_EQ(send(other, R"({"cmd":"plugin:window|minimize","args":{"n":1}})").text,
            "Command plugin:window|minimize not allowed by ACL");
}

TEST_F(RouterTest, OversizedPayloadIsRefusedBeforeParsing) {
  FakeWindow main("main");
  const std::string message = R"({"cmd":"plugin:window|minimize","args":{"n":1,"pad":")" + std::string(300, 'x') + "\"}}";
  const Answer a = send(main, message, 256);
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.text.starts_with("command payload too large")) << a.text;
  EXPECT_TRUE(send(main, message, message.size()).ok);
}

TEST(ReplyText, OkAndErrorForms) {
  EXPECT_EQ(reply_text(std::string("42")), R"({"ok":true,"value":42})");
  EXPECT_EQ(reply_text(std::string("")), R"({"ok":true,"value":null})");
  const Json err = Json::parse(reply_text(Error{"bad \"x\" \xFF"}));
  EXPECT_FALSE(err["ok"].get<bool>());
  EXPECT_TRUE(err["error"].get<std::string>().starts_with("bad \"x\" "));
}

// The real plug-ins behind the real router, with the data and Downloads folders in a temporary home.
class PluginCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders are given to the application, not taken from the environment: GLib reads HOME
    // and the XDG folders once per process, so a later test would find an earlier test's folders.
    downloads_ = home_.path() / "Downloads";
    LaunchOptions launch;
    launch.folders = {home_.path() / "data" / "app.sundew.notes", home_.path() / "cache" / "app.sundew.notes", downloads_};
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(make_fs_plugin());
    plugins.push_back(make_opener_plugin());
    plugins.push_back(make_store_plugin());
    plugins.push_back(make_http_plugin());
    plugins.push_back(make_auth_client_plugin());
    AppHooks hooks;
    hooks.invoke_handler = dispatch_app_command;
    app_ = std::make_unique<App>(build_context(), std::move(plugins), std::move(hooks), std::move(launch));
    ASSERT_TRUE(app_->initialize_plugins());
  }
  Answer call(std::string_view cmd, const Json& args, std::thread::id* answered_on = nullptr) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    const std::string message = Json{{"cmd", cmd}, {"args", args}}.dump();
    dispatch_message(app_router(*app_), window_, message, [promise, answered_on](Result<std::string> r) {
      if (answered_on) *answered_on = std::this_thread::get_id();
      promise->set_value(r ? Answer{true, r.value()} : Answer{false, r.error()});
    });
    return future.get();
  }
  static Json bytes(std::string_view s) { return Json{{"__sundew_bytes", base64_encode(s)}}; }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  testing::TempDir home_;
  std::filesystem::path downloads_;
  FakeWindow window_{"main"};
  std::unique_ptr<App> app_;
};

TEST_F(PluginCommandsTest, WriteFileIntoDownloads) {
  const Json opts{{"baseDir", 7}};
  Answer a = call("plugin:fs|write_file", {{"path", "Notes é.md"}, {"data", bytes("# one")}, {"options", opts}});
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(read(downloads_ / "Notes é.md"), "# one");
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
  ASSERT_EQ(symlink((home_.path() / "secret").c_str(), (downloads_ / "out").c_str()), 0);
  const Json opts{{"baseDir", 7}};
  for (const char* path : {"sub/x.md", "../x.md", "/tmp/x.md", "out"}) {
    const Answer a = call("plugin:fs|write_file", {{"path", path}, {"data", bytes("x")}, {"options", opts}});
    EXPECT_FALSE(a.ok) << path;
    EXPECT_EQ(a.text, std::string("forbidden path: ") + path);
  }
  EXPECT_EQ(read(home_.path() / "secret"), "keep");
  EXPECT_FALSE(std::filesystem::exists(downloads_ / "sub" / "x.md"));
  const Answer r = call("plugin:fs|read_file", {{"path", "x"}, {"options", opts}});
  EXPECT_EQ(r.text, "Command plugin:fs|read_file not allowed by ACL");
  const Answer bad = call("plugin:fs|write_file", {{"path", 5}, {"data", bytes("x")}, {"options", opts}});
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(bad.text.starts_with("invalid args")) << bad.text;
}

TEST_F(PluginCommandsTest, TheDownloadsFolderItselfCannotBeDestroyed) {
  home_.write("Downloads/keep.txt", "keep");
  ASSERT_EQ(symlink(downloads_.c_str(), (downloads_ / "self").c_str()), 0);
  const Json opts{{"baseDir", 7}};
  const Json recursive{{"baseDir", 7}, {"recursive", true}};
  struct Case {
    const char* name;
    const char* cmd;
    Json args;
  };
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
    EXPECT_EQ(read(downloads_ / "keep.txt"), "keep") << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(downloads_ / "moved"));
}

TEST_F(PluginCommandsTest, ARecursiveRemoveLeavesWhatLinksPointAt) {
  home_.write("outside/secret.txt", "keep");
  home_.write("Downloads/folder/a.txt", "a");
  ASSERT_EQ(symlink((home_.path() / "outside").c_str(), (downloads_ / "folder" / "out").c_str()), 0);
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
    EXPECT_NE(answered_on, std::this_thread::get_id()) << c.cmd << " ran on the calling thread";
  }
  EXPECT_EQ(read(downloads_ / "a.txt"), "a");
  EXPECT_EQ(read(downloads_ / "r.txt"), "abc");
  EXPECT_TRUE(std::filesystem::is_directory(downloads_ / "d"));
  EXPECT_FALSE(std::filesystem::exists(downloads_ / "gone.txt"));
}

TEST_F(PluginCommandsTest, HttpScopeAndOpenerScope) {
  Answer a = call("plugin:http|fetch", {{"clientConfig", {{"url", "http://127.0.0.1:4202/"}, {"method", "GET"}}}});
  EXPECT_EQ(a.text, "url not allowed on the configured scope: http://127.0.0.1:4202/");
  a = call("plugin:http|fetch", {{"clientConfig", {{"url", "https://127.0.0.1:1/"}, {"method", "GET"}}}});
  ASSERT_TRUE(a.ok) << a.text;
  const Answer cancel = call("plugin:http|fetch_cancel", {{"rid", std::stoul(a.text)}});
  EXPECT_TRUE(cancel.ok);
  const Answer opened = call("plugin:opener|open_url", {{"url", "file:///etc/passwd"}});
  EXPECT_EQ(opened.text, "Not allowed to open url file:///etc/passwd");
  const Answer attach = call("plugin:opener|open_url", {{"url", "mailto:a@example.com?attach=/etc/passwd"}});
  EXPECT_EQ(attach.text, "Not allowed to open url mailto:a@example.com?attach=/etc/passwd");
}

// An update endpoint other than https is refused before anything is fetched, with the message the page shows.
TEST(UpdaterCommands, AnEndpointWithoutTlsIsRefusedWithItsMessage) {
  for (const char* endpoint : {"http://127.0.0.1:4203/api/update", "ftp://updates.example/api", "HTTP://updates.example/"}) {
    testing::TempDir home;
    LaunchOptions launch;
    launch.folders = {home.path() / "data", home.path() / "cache", home.path() / "Downloads"};
    AppContext context = build_context();
    context.updater.endpoints = {endpoint};
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(make_updater_plugin());
    AppHooks hooks;
    hooks.invoke_handler = dispatch_app_command;
    App app(std::move(context), std::move(plugins), std::move(hooks), std::move(launch));
    ASSERT_TRUE(app.initialize_plugins());
    FakeWindow window{"main"};
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    dispatch_message(app_router(app), window, Json{{"cmd", "plugin:updater|check"}, {"args", Json::object()}}.dump(),
                     [promise](Result<std::string> r) { promise->set_value(r ? Answer{true, r.value()} : Answer{false, r.error()}); });
    const Answer a = future.get();
    EXPECT_FALSE(a.ok) << endpoint;
    EXPECT_EQ(a.text, "The configured updater endpoint must use a secure protocol like `https`.") << endpoint;
  }
}

TEST_F(PluginCommandsTest, AuthorizationValueSurvivesInClerkStore) {
  Answer a = call("plugin:clerk|get_client_authorization_header", Json::object());
  EXPECT_EQ(a.text, "null");
  a = call("plugin:clerk|set_client_authorization_header", {{"header", "Bearer abc"}});
  ASSERT_TRUE(a.ok) << a.text;
  a = call("plugin:clerk|get_client_authorization_header", Json::object());
  EXPECT_EQ(a.text, "\"Bearer abc\"");
  const Json saved = Json::parse(read(home_.path() / "data" / "app.sundew.notes" / "clerk-store"));
  EXPECT_EQ(saved["authorization"], "Bearer abc");
  a = call("plugin:clerk|initialize", Json::object());
  EXPECT_EQ(Json::parse(a.text)["publishableKey"], "pk_test_MTI3LjAuMC4xOjQyMDEk");
}

TEST_F(PluginCommandsTest, StoreNamesCannotLeaveTheDataFolder) {
  for (const char* path : {"../evil.json", "/etc/passwd", "a/b.json", ""}) {
    const Answer a = call("plugin:store|load", {{"path", path}});
    EXPECT_FALSE(a.ok) << path;
  }
  const Answer rid = call("plugin:store|load", {{"path", "settings.json"}});
  ASSERT_TRUE(rid.ok) << rid.text;
  const uint64_t id = std::stoul(rid.text);
  ASSERT_TRUE(call("plugin:store|set", {{"rid", id}, {"key", "theme"}, {"value", "dark"}}).ok);
  EXPECT_EQ(call("plugin:store|get", {{"rid", id}, {"key", "theme"}}).text, R"(["dark",true])");
  EXPECT_EQ(call("plugin:store|get", {{"rid", id}, {"key", "none"}}).text, R"([null,false])");
  ASSERT_TRUE(call("plugin:store|save", {{"rid", id}}).ok);
  EXPECT_EQ(Json::parse(read(home_.path() / "data" / "app.sundew.notes" / "settings.json"))["theme"], "dark");
  EXPECT_FALSE(call("plugin:store|get", {{"rid", 999}, {"key", "x"}}).ok);
}

TEST_F(PluginCommandsTest, MissingPublishableKeyFailsInitialisation) {
  AppContext context = build_context();
  context.publishable_key.clear();
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(make_auth_client_plugin());
  App app(std::move(context), std::move(plugins), {}, {});
  auto r = app.initialize_plugins();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Clerk: Missing publishable_key");
}

}  // namespace
}  // namespace sundew
