#pragma once
// Window positions and sizes as the page's window commands give and take them: physical pixels (the
// screen's) or logical ones (the toolkit's, physical divided by the scale factor).
#include <nlohmann/json_fwd.hpp>

#include "core/result.h"

namespace sundew {

using Json = nlohmann::json;

// A position or size in the toolkit's logical pixels.
struct LogicalPoint {
  int x = 0, y = 0;
  bool operator==(const LogicalPoint&) const = default;
};
struct LogicalSize {
  int width = 0, height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// A rectangle on the screen, in logical pixels.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where a window is: its client area, and the same with the window manager's frame.
struct WindowGeometry {
  int scale = 1;
  ScreenRect inner;
  ScreenRect outer;
};

// {"Physical": {"x", "y"}} or {"Logical": {"x", "y"}} to logical pixels; coordinates within the X11 range.
Result<LogicalPoint> logical_position(const Json& value, int scale);

// {"Physical": {"width", "height"}} or {"Logical": {...}} to logical pixels; at least 1 by 1.
Result<LogicalSize> logical_size(const Json& value, int scale);

// The answers of the size and position queries: physical pixels.
Json physical_size(int width, int height, int scale);
Json physical_position(int x, int y, int scale);

}  // namespace sundew
