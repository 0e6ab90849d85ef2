#pragma once
// The file-system scope: the Downloads folder and the entries directly inside it.
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.h"

namespace sundew {

struct Scope;

// Base-folder code of the Downloads folder in the page's numbering.
inline constexpr int kDownloadBaseDir = 7;

// The user's Downloads folder (XDG user dir, falling back to ~/Downloads).
std::filesystem::path user_downloads_dir();

// A page path that the scope allows: the entry it names, and where it leads once symbolic links
// are followed (the same path when it names no link).
struct ScopedPath {
  std::filesystem::path entry;
  std::filesystem::path target;
};

// Resolves a page path (relative to a base folder, or absolute without one) and checks it
// against the scope with "$DOWNLOAD" standing for downloads. Refuses folder parts below
// Downloads, "..", and symbolic links that lead out of it.
Result<std::filesystem::path> resolve_scoped_path(const Scope& scope, const std::filesystem::path& downloads,
                                                  std::string_view path, std::optional<int> base_dir);

// The same for commands that destroy what they name (remove, rename, truncate): the base folder
// itself is refused, also when the path reaches it through a link.
Result<ScopedPath> resolve_scoped_entry(const Scope& scope, const std::filesystem::path& downloads,
                                        std::string_view path, std::optional<int> base_dir);

// Removes a file, or a folder with everything below it, without following any symbolic link: a link
// is removed itself, never what it points at.
Result<void> remove_tree(const std::filesystem::path& path);

}  // namespace sundew
