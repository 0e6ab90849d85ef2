/*
 * Parses version text into a SemVer, orders two versions and writes one back as text. parse_semver
 * cuts the build metadata off first, then the pre-release, and requires exactly three numbers in
 * what remains. The order works on the stored pre-release text, splitting it again at each
 * comparison, and relies on the parser having refused leading zeros.
 */
#include "context/semver.h"

#include <charconv>
#include <vector>

#include "core/text.h"

namespace sundew {

namespace {

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Accepts "0" but not "01". A number too large for 64 bits makes from_chars report an error, so it
// is refused rather than wrapped.
bool parse_number(std::string_view s, uint64_t& out) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool valid_identifiers(std::string_view s, bool numeric_rule) {
  for (std::string_view id : split(s, '.')) {
    if (id.empty()) return false;
    for (char c : id) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    // Applies to pre-release identifiers only: "1.0.0-01" is refused, while "1.0.0+01" is
    // accepted.
    if (numeric_rule && is_digits(id) && id.size() > 1 && id[0] == '0') return false;
  }
  return true;
}

int compare_identifier(std::string_view a, std::string_view b) {
  const bool an = is_digits(a), bn = is_digits(b);
  if (an && bn) {
    // Without leading zeros, the longer number is the larger, so "9" sorts before "10". Comparing
    // text this way also handles numbers too long for an integer type.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a < b ? -1 : a > b ? 1 : 0;
  }
  if (an != bn) return an ? -1 : 1;  // numeric identifiers sort before alphanumeric ones
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

int SemVer::compare(const SemVer& o) const {
  for (auto [a, b] : {std::pair{major, o.major}, {minor, o.minor}, {patch, o.patch}}) {
    if (a != b) return a < b ? -1 : 1;
  }
  // A pre-release sorts before its release: 1.0.0-rc.1 is less than 1.0.0.
  if (pre.empty() || o.pre.empty()) return pre.empty() == o.pre.empty() ? 0 : pre.empty() ? 1 : -1;
  const auto x = split(pre, '.'), y = split(o.pre, '.');
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    if (int c = compare_identifier(x[i], y[i])) return c;
  }
  // When all shared identifiers are equal, the shorter list sorts first: alpha comes before
  // alpha.1.
  return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // The plus must be cut before the dash, because build metadata may itself contain dashes: in
  // "1.2.3+a-b" there is no pre-release.
  if (const size_t plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
    if (!valid_identifiers(v.build, false)) return Error{"invalid build metadata in version \"" + std::string(text) + "\""};
  }
  if (const size_t dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (!valid_identifiers(v.pre, true)) return Error{"invalid pre-release in version \"" + std::string(text) + "\""};
  }
  const auto parts = split(core, '.');
  if (parts.size() != 3 || !parse_number(parts[0], v.major) || !parse_number(parts[1], v.minor) ||
      !parse_number(parts[2], v.patch)) {
    return Error{"invalid version \"" + std::string(text) + "\""};
  }
  return v;
}

}  // namespace sundew
