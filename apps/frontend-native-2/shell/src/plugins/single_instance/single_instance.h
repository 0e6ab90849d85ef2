#pragma once
// Single instance: the first process holds a lock and listens on a Unix socket; a later one
// hands its working folder and arguments over and exits with code 0.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/plugin.h"

namespace sundew {

// Called in the first instance, on the main thread, with the second launch's arguments and folder.
using SecondLaunchCallback = std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

std::unique_ptr<Plugin> make_single_instance_plugin(SecondLaunchCallback callback);

// The folder holding the lock and the socket: $XDG_RUNTIME_DIR, else the user's own data folder
// (made private), where no other user can get first.
Result<std::string> single_instance_dir(const std::filesystem::path& data_dir);

}  // namespace sundew
