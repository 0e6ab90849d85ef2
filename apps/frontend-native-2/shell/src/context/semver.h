#pragma once
// Semantic versions (major.minor.patch[-pre][+build]) and their order.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace sundew {

// A parsed semantic version.
struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;    // pre-release identifiers, dot-separated; empty when none
  std::string build;  // build metadata; ignored by the order
  bool operator==(const SemVer& o) const { return compare(o) == 0; }
  int compare(const SemVer& o) const;
  std::string to_string() const;
};

// Parses strictly: no leading zeros, no "v" prefix, no surrounding space.
Result<SemVer> parse_semver(std::string_view text);

}  // namespace sundew
