/*
 * Converts positions and sizes between the JSON of page messages and whole logical pixels. On the
 * way in, logical_pair checks the shape, divides physical values by the scale, rounds and checks
 * the range; positions and sizes differ in their key names and lower bound. On the way out, the
 * values are multiplied by the scale.
 */
#include "app/window_geometry.h"

#include <cmath>

#include <nlohmann/json.hpp>
#include <string>

namespace sundew {

namespace {

// X11 keeps coordinates and sizes in 16 bits.
constexpr double kMaxCoordinate = 32767;

// The pair of numbers under the one key "Physical" or "Logical", converted to logical pixels.
Result<std::pair<int, int>> logical_pair(const Json& value, int scale, const char* a, const char* b, double low,
                                         const char* what) {
  const std::string usage = std::string("invalid ") + what + ": expected {\"Physical\": {\"" + a + "\", \"" + b +
                            "\"}} or {\"Logical\": {\"" + a + "\", \"" + b + "\"}}";
  if (!value.is_object() || value.size() != 1) return Error{usage};
  const bool physical = value.contains("Physical");
  if (!physical && !value.contains("Logical")) return Error{usage};
  // The object has exactly one key, known to be one of the two, so begin() is that entry.
  const Json& pair = value.begin().value();
  if (!pair.is_object() || !pair.contains(a) || !pair.contains(b) || !pair[a].is_number() || !pair[b].is_number()) {
    return Error{usage};
  }
  // A scale below 1 counts as 1, which rules out dividing by zero. At scale 2, a physical 101
  // gives 50.5 and rounds to 51.
  const double divisor = physical ? double(scale < 1 ? 1 : scale) : 1.0;
  const double first = std::round(pair[a].get<double>() / divisor), second = std::round(pair[b].get<double>() / divisor);
  for (double v : {first, second}) {
    // Checked before the casts below, since converting a double that does not fit an int is
    // undefined. The limits apply to the rounded logical value: a physical 60000 at scale 2 passes
    // as 30000, and a width of 0.4 fails as 0.
    if (!std::isfinite(v) || v < low || v > kMaxCoordinate) {
      return Error{std::string(what) + " out of range: each value must lie between " + std::to_string(int(low)) +
                   " and " + std::to_string(int(kMaxCoordinate))};
    }
  }
  return std::pair<int, int>{int(first), int(second)};
}

}  // namespace

Result<LogicalPoint> logical_position(const Json& value, int scale) {
  // Negative coordinates are let through, as a window may lie left of or above the screen's
  // origin.
  auto r = logical_pair(value, scale, "x", "y", -kMaxCoordinate, "position");
  if (!r) return Error{r.error()};
  return LogicalPoint{r->first, r->second};
}

Result<LogicalSize> logical_size(const Json& value, int scale) {
  auto r = logical_pair(value, scale, "width", "height", 1, "size");
  if (!r) return Error{r.error()};
  return LogicalSize{r->first, r->second};
}

// Rounding on the way in is not undone: the 101 stored as 51 at scale 2 comes back as 102.
Json physical_size(int width, int height, int scale) { return Json{{"width", width * scale}, {"height", height * scale}}; }

Json physical_position(int x, int y, int scale) { return Json{{"x", x * scale}, {"y", y * scale}}; }

}  // namespace sundew
