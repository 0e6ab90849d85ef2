/*
 * Checks how view_settings_for turns the automation flag and the environment name into two
 * switches. Each table row runs as its own test through GetParam. In the rows, developer_extras is
 * on for "dev" alone, whoever launches, and console_to_stdout follows the automation flag in
 * either environment.
 */
#include <gtest/gtest.h>

#include "webview/engine.h"

namespace sundew {
namespace {

struct SettingsCase {
  const char* name;
  bool automation;
  const char* environment;
  bool developer_extras;
  bool console_to_stdout;
};

class ViewSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ViewSettingsTest, FollowTheLaunchAndTheBuild) {
  const SettingsCase& c = GetParam();
  const ViewSettings settings = view_settings_for(c.automation, c.environment);
  EXPECT_EQ(settings.developer_extras, c.developer_extras);
  EXPECT_EQ(settings.console_to_stdout, c.console_to_stdout);
}

// The last argument makes the row's name the test's suffix, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Launches, ViewSettingsTest,
                         ::testing::Values(SettingsCase{"dev_by_a_person", false, "dev", true, false},
                                           SettingsCase{"prod_by_a_person", false, "prod", false, false},
                                           SettingsCase{"dev_under_automation", true, "dev", true, true},
                                           SettingsCase{"prod_under_automation", true, "prod", false, true},
                                           SettingsCase{"stg_by_a_person", false, "stg", false, false}),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sundew
