// Positions and sizes of the window commands: physical or logical pixels in, logical pixels out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/window_geometry.h"

namespace sundew {
namespace {

TEST(WindowGeometry, PositionsInPhysicalOrLogicalPixels) {
  struct Case {
    const char* value;
    int scale;
    LogicalPoint want;
  };
  // Physical values are divided by the scale and rounded: 161 / 2 = 80.5 becomes 81. Logical
  // values ignore the scale but are still rounded, so -50.4 becomes -50. A scale of 0 acts as 1
  // and must not cause a division by zero.
  const Case cases[] = {
      {R"({"Logical": {"x": 100, "y": 80}})", 1, {100, 80}},
      {R"({"Physical": {"x": 100, "y": 80}})", 1, {100, 80}},
      {R"({"Physical": {"x": 200, "y": 161}})", 2, {100, 81}},
      {R"({"Logical": {"x": 100, "y": 80}})", 2, {100, 80}},
      {R"({"Logical": {"x": -50.4, "y": 0}})", 1, {-50, 0}},
      {R"({"Physical": {"x": 100, "y": 80}})", 0, {100, 80}},
  };
  for (const Case& c : cases) {
    auto p = logical_position(Json::parse(c.value), c.scale);
    ASSERT_TRUE(p) << c.value << ": " << p.error();
    EXPECT_EQ(*p, c.want) << c.value << " at scale " << c.scale;
  }
}

TEST(WindowGeometry, SizesInPhysicalOrLogicalPixels) {
  auto s = logical_size(Json::parse(R"({"Physical": {"width": 1600, "height": 1200}})"), 2);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s, (LogicalSize{800, 600}));
  // The scale is still 2, yet a logical size comes back unchanged.
  s = logical_size(Json::parse(R"({"Logical": {"width": 640, "height": 480}})"), 2);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s, (LogicalSize{640, 480}));
}

TEST(WindowGeometry, RefusesMalformedAndOutOfRangeValues) {
  // A position needs exactly one of the two known keys, holding an object with numeric x and y.
  // Values of 40000 either way are out of range, and 1e308 is a valid JSON number that no int can
  // hold, so it has to be refused before narrowing.
  const char* positions[] = {
      "null", "{}", R"({"x": 1, "y": 2})", R"({"Physical": {"x": 1}})", R"({"Physical": {"x": "1", "y": 2}})",
      R"({"Physical": {"x": 1, "y": 2}, "Logical": {"x": 1, "y": 2}})", R"({"Device": {"x": 1, "y": 2}})",
      R"({"Logical": {"x": 40000, "y": 0}})", R"({"Logical": {"x": 0, "y": -40000}})", R"({"Logical": {"x": 1e308, "y": 0}})",
      R"({"Logical": [1, 2]})",
  };
  for (const char* v : positions) EXPECT_FALSE(logical_position(Json::parse(v), 1)) << v;
  // Sizes must also be positive, so 0 and -1 fail where a position would accept them, and x and y
  // do not stand in for width and height.
  const char* sizes[] = {
      R"({"Logical": {"width": 0, "height": 600}})", R"({"Logical": {"width": 800, "height": -1}})",
      R"({"Logical": {"width": 99999, "height": 600}})", R"({"Physical": {"width": 1, "height": 600}})",
      R"({"Logical": {"x": 800, "y": 600}})", R"({"Logical": {"width": 800}})",
  };
  // A physical width of 1 at scale 4 rounds to no logical pixel at all.
  for (const char* v : sizes) EXPECT_FALSE(logical_size(Json::parse(v), 4)) << v;
  auto error = logical_position(Json::parse("{}"), 1);
  ASSERT_FALSE(error);
  // Only a fragment of the message is checked, so its wording may change as long as it names an
  // accepted key.
  EXPECT_NE(error.error().find("Physical"), std::string::npos) << "says what it expects: " << error.error();
}

TEST(WindowGeometry, AnswersInPhysicalPixels) {
  // The opposite direction multiplies: 800 * 2 = 1600. Comparing parsed JSON makes spacing
  // irrelevant.
  EXPECT_EQ(physical_size(800, 600, 2), Json::parse(R"({"width": 1600, "height": 1200})"));
  EXPECT_EQ(physical_position(-10, 20, 1), Json::parse(R"({"x": -10, "y": 20})"));
}

}  // namespace
}  // namespace sundew
