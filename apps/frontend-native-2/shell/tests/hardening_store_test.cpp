// A corrupt "clerk-store" file or stored value must not stop the program from starting: it reads
// as signed out and the next sign-in replaces it. (Each case runs in its own process: the data
// folder and the open stores are process-wide.)
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/commands.h"
#include "app/run.h"
#include "fake_window.h"
#include "plugins/plugins.h"
#include "web_fixture.h"

namespace sundew {
namespace {

class CorruptClerkStore : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    store_file_ = home_.path() / "data" / "app.sundew.notes" / "clerk-store";
    home_.write("data/app.sundew.notes/clerk-store", GetParam());
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(make_auth_client_plugin());
    LaunchOptions launch;
    launch.folders.data = home_.path() / "data" / "app.sundew.notes";
    app_ = std::make_unique<App>(build_context(), std::move(plugins), AppHooks{}, std::move(launch));
  }
  std::pair<bool, std::string> call(std::string_view cmd, const nlohmann::json& args) {
    auto promise = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    auto future = promise->get_future();
    dispatch_message(app_router(*app_), window_, nlohmann::json{{"cmd", cmd}, {"args", args}}.dump(),
                     [promise](Result<std::string> r) { promise->set_value({bool(r), r ? r.value() : r.error()}); });
    return future.get();
  }

  testing::TempDir home_;
  std::filesystem::path store_file_;
  testing::FakeWindow window_{"main"};
  std::unique_ptr<App> app_;
};

TEST_P(CorruptClerkStore, ReadsAsSignedOutAndIsReplacedOnTheNextSignIn) {
  const auto started = app_->initialize_plugins();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(call("plugin:clerk|get_client_authorization_header", nlohmann::json::object()),
            (std::pair<bool, std::string>{true, "null"}));
  const auto set = call("plugin:clerk|set_client_authorization_header", {{"header", "Bearer fresh"}});
  ASSERT_TRUE(set.first) << set.second;
  std::ifstream in(store_file_);
  const auto saved = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(saved.is_object());
  EXPECT_EQ(saved["authorization"], "Bearer fresh");
}

INSTANTIATE_TEST_SUITE_P(Contents, CorruptClerkStore,
                         ::testing::Values("{not json", "", "[1,2]", "\"text\"", "null", std::string("{\"a\":\0}", 7),
                                           "{\"authorization\":\"Bearer cut",
                                           // a readable file whose value has the wrong type
                                           R"({"authorization":5})", R"({"authorization":null})",
                                           R"({"authorization":{"x":1}})", R"({"authorization":["Bearer a"]})"));

}  // namespace
}  // namespace sundew
