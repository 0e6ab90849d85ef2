#pragma once
// Factories of the shell's plug-ins, one folder each.
#include <memory>

#include "app/plugin.h"
#include "plugins/single_instance/single_instance.h"

namespace sundew {

std::unique_ptr<Plugin> make_fs_plugin();
std::unique_ptr<Plugin> make_updater_plugin();
std::unique_ptr<Plugin> make_global_shortcut_plugin();
std::unique_ptr<Plugin> make_opener_plugin();
std::unique_ptr<Plugin> make_process_plugin();
std::unique_ptr<Plugin> make_deep_link_plugin();
std::unique_ptr<Plugin> make_store_plugin();
std::unique_ptr<Plugin> make_http_plugin();
std::unique_ptr<Plugin> make_os_plugin();
// The authentication-service client; keeps its state in the store "clerk-store".
std::unique_ptr<Plugin> make_auth_client_plugin();

// Tray icons (StatusNotifierItem over D-Bus), one of the framework's core plug-ins.
std::unique_ptr<Plugin> make_tray_plugin();

// The framework's core plug-ins: app, event, window, webview, image, resources, path, menu, tray.
std::vector<std::unique_ptr<Plugin>> make_core_plugins();

}  // namespace sundew
