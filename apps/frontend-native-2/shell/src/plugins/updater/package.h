#pragma once
// Update packages: a gzip tarball holding the new executable.
#include <string>
#include <string_view>

#include "core/result.h"

namespace sundew {

// The first regular file of a gzip-compressed tar archive.
Result<std::string> executable_from_package(std::string_view tar_gz);

// Whether an offered version is newer than the running one (both semantic versions).
Result<bool> is_newer_version(std::string_view offered, std::string_view running);

}  // namespace sundew
