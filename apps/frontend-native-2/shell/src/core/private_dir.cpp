/*
 * Makes sure a folder exists, belongs to the effective user and has mode 0700, creating missing
 * parents the same way from the top down.
 */
#include "core/private_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sundew {

namespace fs = std::filesystem;

Result<void> ensure_private_dir(const fs::path& dir) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link as the last part fails the folder check below
  // even when it points to a folder.
  if (::lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT) return Error{"cannot reach " + dir.string() + ": " + std::strerror(errno)};
    if (dir.has_parent_path() && dir.parent_path() != dir) {
      std::error_code ec;
      // Only missing parents go through the recursion; an existing one keeps its owner and mode.
      if (!fs::exists(dir.parent_path(), ec)) {
        if (auto r = ensure_private_dir(dir.parent_path()); !r) return r;
      }
    }
    // mkdir's mode passes through the umask; 0700 loses nothing to it.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      return Error{"cannot create " + dir.string() + ": " + std::strerror(errno)};
    }
    // Read again after mkdir, because on EEXIST something else made the entry and it has to pass
    // the same checks.
    if (::lstat(dir.c_str(), &st) != 0) return Error{"cannot reach " + dir.string() + ": " + std::strerror(errno)};
  }
  if (!S_ISDIR(st.st_mode)) return Error{dir.string() + " is not a folder"};
  if (st.st_uid != ::geteuid()) return Error{dir.string() + " belongs to another user"};
  // The mask includes the setuid, setgid and sticky bits, so 02700 is reset just like 0755.
  if ((st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
    return Error{"cannot make " + dir.string() + " private: " + std::strerror(errno)};
  }
  return {};
}

}  // namespace sundew
