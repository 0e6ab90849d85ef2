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
std::filesystem::path downloads_dir();

// Resolves a page path (relative to a base folder, or absolute without one) and checks it
// against the scope with "$DOWNLOAD" standing for downloads. Refuses folder parts below
// Downloads, "..", and symbolic links that lead out of it.
Result<std::filesystem::path> resolve_scoped_path(const Scope& scope, const std::filesystem::path& downloads,
                                                  std::string_view path, std::optional<int> base_dir);

}  // namespace sundew
