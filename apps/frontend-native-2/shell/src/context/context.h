#pragma once
// The application context: every build-time constant the shell and its plug-ins read.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/semver.h"

namespace sundew {

class EmbeddedFiles;
struct PermissionLists;

// One configured window.
struct WindowConfig {
  std::string label;
  std::string url;  // a path under the own origin
  std::string title;
  double width = 800.0, height = 600.0;
  bool center = true;
  bool hidden_title = true;
  int title_bar_style = 2;
  bool visible = true, focus = true, resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true;
  bool drag_drop_enabled = true;
};

// Package information.
struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

// A raw RGBA picture held in the executable's read-only data.
struct Icon {
  std::span<const uint8_t> rgba;
  uint32_t width = 0, height = 0;
};

// Settings of the updater plug-in.
struct UpdaterConfig {
  bool active = true;
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 text of a minisign public key file
  // Bounds on what an endpoint may send: a manifest is a few hundred bytes, a package one executable.
  uint64_t max_manifest_bytes = 1u << 20;
  uint64_t max_package_bytes = 512ull << 20;
};

// The context record.
struct AppContext {
  std::string product_name;
  std::string identifier;
  std::string origin;      // the own origin, "app://localhost"
  std::string start_url;   // the own origin + the main window's url
  std::vector<WindowConfig> windows;
  // The policy of the own origin's pages, from the web UI's build (its service addresses).
  std::string content_security_policy;
  PackageInfo package;
  Icon default_window_icon;
  UpdaterConfig updater;
  std::vector<std::string> deep_link_schemes;
  std::string publishable_key;
  std::string extra_ca_file;
  // Page scripts added to every page of the own origin, in order (main world): the bridge's
  // page side, then the global script API object.
  std::vector<std::string_view> page_scripts;
  // The link-opener plug-in's click interception script.
  std::string_view link_interception_script;
  // The operating-system object's script; "__SUNDEW_OS_VALUES__" stands for its JSON values.
  std::string_view os_script_template;
  // The script of the isolated bridge world.
  std::string_view bridge_world_script;
  /** Added in automation runs only: the console's errors and warnings write their objects out. */
  std::string_view console_detail_script;
  const PermissionLists* permissions = nullptr;
  const EmbeddedFiles* web_files = nullptr;
};

// The name of the isolated script world that holds the command bridge.
inline constexpr std::string_view kBridgeWorld = "sundew-bridge";

// The reply handler's name inside the bridge world.
inline constexpr std::string_view kBridgeHandler = "sundew";

// Fills the context with this build's constants; throws when the version text does not parse.
AppContext build_context();

// The window with a label, or nullptr.
const WindowConfig* find_window_config(const AppContext& context, std::string_view label);

}  // namespace sundew
