#pragma once
// Folders that only their user may enter: the program's data and cache folders hold the web view's
// storage (the sync account's secret, cached notes) and the stores.
#include <filesystem>

#include "core/result.h"

namespace sundew {

// Creates the folder (and missing parents) with mode 0700, or tightens an existing folder of this
// user to 0700. A path that is not a folder, or a folder of another user, is refused.
Result<void> ensure_private_dir(const std::filesystem::path& dir);

}  // namespace sundew
