/*
 * Decides which paths a file command may use, and removes folder trees. A requested path is made
 * absolute, matched against the scope's patterns, and, if it names a symbolic link, followed and
 * matched again at its target. The two public resolvers share that work and differ in what they
 * return and in whether the downloads folder itself is accepted. remove_tree does no scope check,
 * so its path must come from a resolver.
 */
#include "plugins/fs/fs_scope.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "context/permissions.h"

namespace sundew {

namespace fs = std::filesystem;

// GLib gives null when no download folder is configured; the home folder's "Downloads" is used
// then. The returned string belongs to GLib and is copied into the path.
fs::path user_downloads_dir() {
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

// Sets root for the caller and returns the entry as named plus its target; both are equal when no
// link is involved. With root "/home/u/Downloads" and the download base, "a/b.txt" becomes
// "/home/u/Downloads/a/b.txt". Without a base the path must be absolute, with one it must be
// relative.
Result<ScopedPath> resolve(const Scope& scope, const fs::path& downloads, std::string_view path,
                           std::optional<int> base_dir, fs::path& root) {
  // System calls stop at a NUL, so the path they use would be shorter than the one matched here.
  if (path.find('\0') != std::string_view::npos) return forbidden(path);
  std::error_code ec;
  root = fs::weakly_canonical(downloads, ec);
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
    // Tests the path as given, because normalising below would erase such parts: "a/../b" would
    // become "b".
    if (part == ".." || part == ".") return forbidden(path);
  }
  full = full.lexically_normal();
  // Drops a trailing slash, so "docs/" is matched and handled as "docs". An empty path with a base
  // ends up as root itself.
  if (full.has_filename() == false && full != root) full = full.parent_path();
  if (!scope_allows(scope, root.string(), full.string())) return forbidden(path);

  // A symbolic link must lead to a place the scope allows as well, also one whose target does
  // not exist yet: a write or copy through it would create that target.
  fs::path target = full;
  // One round may not reach the end: if a points to b, and b to a missing c, weakly_canonical
  // stops at b, and the next round reads b and arrives at c.
  for (int hops = 0; fs::is_symlink(fs::symlink_status(target, ec)) && !ec; ++hops) {
    // Forty links may be followed; one more is refused, which also ends a circle of links.
    if (hops == 40) return forbidden(path);
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) return forbidden(path);
    // A relative link counts from the folder that holds it: "/d/link" pointing to "x.txt" gives
    // "/d/x.txt".
    target = fs::weakly_canonical(next.is_absolute() ? next : target.parent_path() / next, ec);
    if (ec) return forbidden(path);
  }
  if (target != full && !scope_allows(scope, root.string(), target.string())) return forbidden(path);
  return ScopedPath{full, target};
}

}  // namespace

Result<fs::path> resolve_scoped_path(const Scope& scope, const fs::path& downloads, std::string_view path,
                                     std::optional<int> base_dir) {
  fs::path root;
  auto r = resolve(scope, downloads, path, base_dir, root);
  if (!r) return Error{r.error()};
  return std::move(r->target);
}

Result<ScopedPath> resolve_scoped_entry(const Scope& scope, const fs::path& downloads, std::string_view path,
                                        std::optional<int> base_dir) {
  fs::path root;
  auto r = resolve(scope, downloads, path, base_dir, root);
  if (!r) return r;
  // Refuses the root both when named directly and when reached through a link, since removing or
  // renaming it would take away the folder the scope is built on.
  if (r->entry == root || r->target == root) return Error{"forbidden path: " + std::string(path) + " is the scope's own folder"};
  return r;
}

namespace {

// Folders deeper than this are not removed: each level holds a descriptor open.
constexpr int kMaxRemoveDepth = 256;

Error remove_error(const fs::path& path) { return Error{"failed to remove path: " + path.string() + ": " + std::strerror(errno)}; }

// Empties the folder open at `dir` (the descriptor is taken); entries are opened relative to their
// folder with O_NOFOLLOW, so a link swapped in meanwhile is removed as a link, not entered.
Result<void> remove_contents(int dir, const fs::path& shown, int depth) {
  // The top folder has depth 0. This function owns dir, so each early return has to close it.
  if (depth > kMaxRemoveDepth) {
    ::close(dir);
    return Error{"failed to remove path: " + shown.string() + ": folders nested too deeply"};
  }
  // On success the listing owns the descriptor and closedir releases it, though dir stays usable
  // for the *at calls until then. On failure it is still ours to close.
  DIR* listing = ::fdopendir(dir);
  if (!listing) {
    Error e = remove_error(shown);
    ::close(dir);
    return e;
  }
  Result<void> result;
  // Stops at the first error; entries removed before it stay removed.
  while (result) {
    // readdir returns null both at the end and on failure; only a cleared errno tells them apart.
    errno = 0;
    const dirent* e = ::readdir(listing);
    if (!e) {
      if (errno != 0) result = remove_error(shown);
      break;
    }
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that has vanished since it was listed counts as removed.
      if (errno != ENOENT) result = remove_error(shown / name);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      const int sub = ::openat(dir, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        // The call takes over sub and closes it. The folder can be removed only once it is empty,
        // hence the order.
        result = remove_contents(sub, shown / name, depth + 1);
        if (result && ::unlinkat(dir, e->d_name, AT_REMOVEDIR) != 0) result = remove_error(shown / name);
        continue;
      }
      // These two codes mean the entry is no longer a folder, so it falls through to the plain
      // unlink. Others, such as a denied permission, end the removal.
      if (errno != ELOOP && errno != ENOTDIR) {
        result = remove_error(shown / name);
        continue;
      }
    }
    if (::unlinkat(dir, e->d_name, 0) != 0 && errno != ENOENT) result = remove_error(shown / name);
  }
  ::closedir(listing);
  return result;
}

}  // namespace

// A file or link is just unlinked; a folder is emptied first and then removed. Unlike entries
// inside the tree, a missing top path is an error.
Result<void> remove_tree(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return remove_error(path);
  if (S_ISDIR(st.st_mode)) {
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
      if (auto r = remove_contents(dir, path, 0); !r) return r;
      if (::rmdir(path.c_str()) != 0) return remove_error(path);
      return {};
    }
    if (errno != ELOOP && errno != ENOTDIR) return remove_error(path);
  }
  if (::unlink(path.c_str()) != 0) return remove_error(path);
  return {};
}

}  // namespace sundew
