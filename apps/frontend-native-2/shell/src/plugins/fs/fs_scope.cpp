#include "plugins/fs/fs_scope.h"

#include <glib.h>

#include "context/permissions.h"

namespace sundew {

namespace fs = std::filesystem;

fs::path downloads_dir() {
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir) return dir;
  return fs::path(g_get_home_dir()) / "Downloads";
}

namespace {

Error forbidden(std::string_view path) { return Error{"forbidden path: " + std::string(path)}; }

bool scope_allows(const Scope& scope, const std::string& downloads, const std::string& path) {
  const auto matches = [&](const ScopeValue& v) {
    if (v.key != "path") return false;
    std::string pattern = v.pattern;
    constexpr std::string_view kVar = "$DOWNLOAD";
    if (pattern.starts_with(kVar)) pattern.replace(0, kVar.size(), downloads);
    return glob_match(pattern, path, /*stop_at_slash=*/true);
  };
  for (const ScopeValue& v : scope.deny) {
    if (matches(v)) return false;
  }
  for (const ScopeValue& v : scope.allow) {
    if (matches(v)) return true;
  }
  return false;
}

}  // namespace

Result<fs::path> resolve_scoped_path(const Scope& scope, const fs::path& downloads, std::string_view path,
                                     std::optional<int> base_dir) {
  if (path.find('\0') != std::string_view::npos) return forbidden(path);
  std::error_code ec;
  fs::path root = fs::weakly_canonical(downloads, ec);
  if (ec) root = downloads.lexically_normal();
  fs::path full;
  if (base_dir) {
    if (*base_dir != kDownloadBaseDir) return Error{"unsupported base folder " + std::to_string(*base_dir)};
    const fs::path rel(path);
    if (rel.is_absolute()) return forbidden(path);
    full = root / rel;
  } else {
    const fs::path abs(path);
    if (!abs.is_absolute()) return forbidden(path);
    full = abs;
  }
  // Any ".." or "." part is refused outright rather than resolved.
  for (const auto& part : fs::path(path)) {
    if (part == ".." || part == ".") return forbidden(path);
  }
  full = full.lexically_normal();
  if (full.has_filename() == false && full != root) full = full.parent_path();
  if (!scope_allows(scope, root.string(), full.string())) return forbidden(path);

  // A symbolic link must lead to a place the scope allows as well, also one whose target does
  // not exist yet: a write or copy through it would create that target.
  fs::path target = full;
  for (int hops = 0; fs::is_symlink(fs::symlink_status(target, ec)) && !ec; ++hops) {
    if (hops == 40) return forbidden(path);
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) return forbidden(path);
    target = fs::weakly_canonical(next.is_absolute() ? next : target.parent_path() / next, ec);
    if (ec) return forbidden(path);
  }
  if (target == full) return full;
  if (!scope_allows(scope, root.string(), target.string())) return forbidden(path);
  return target;
}

}  // namespace sundew
