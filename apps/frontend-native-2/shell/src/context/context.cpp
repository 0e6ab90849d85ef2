/*
 * Gathers the build's constants and the data linked into the executable into one AppContext for
 * other code to read. build_context fills the record from the literals here and the values in
 * namespace build, and throws std::runtime_error rather than return a half-filled one. Script
 * texts and icon pixels are not copied: the context holds views into the linked data.
 * find_window_config then looks up windows in the finished record.
 */
#include "context/context.h"

#include <stdexcept>

#include "build_config.h"
#include "context/embedded_files.h"
#include "context/permissions.h"

extern "C" {
// Each start/end pair bounds one linked blob. Its size is end minus start, so nothing here counts
// on a terminating zero.
extern const unsigned char sundew_brand_icon_start[];
extern const unsigned char sundew_brand_icon_end[];
extern const char sundew_script_internals_start[];
extern const char sundew_script_internals_end[];
extern const char sundew_script_global_api_start[];
extern const char sundew_script_global_api_end[];
extern const char sundew_script_os_start[];
extern const char sundew_script_os_end[];
extern const char sundew_script_link_interception_start[];
extern const char sundew_script_link_interception_end[];
extern const char sundew_script_bridge_world_start[];
extern const char sundew_script_bridge_world_end[];
extern const char sundew_script_console_detail_start[];
extern const char sundew_script_console_detail_end[];
}

namespace sundew {

namespace {

constexpr std::string_view kProductName = "Notes - sundew";
constexpr std::string_view kCrateName = "sundew-notes";
constexpr std::string_view kOrigin = "app://localhost";
constexpr std::string_view kDeepLinkScheme = "vovudoveriv";
constexpr uint32_t kIconSize = 32;

std::string_view script(const char* start, const char* end) { return {start, size_t(end - start)}; }

}  // namespace

AppContext build_context() {
  AppContext c;
  c.product_name = std::string(kProductName);
  c.identifier = std::string(build::kIdentifier);
  c.origin = std::string(kOrigin);

  WindowConfig main;
  main.label = "main";
  main.url = "/";
  main.title = std::string(kProductName);
  c.windows.push_back(main);
  c.start_url = c.origin + main.url;
  c.content_security_policy = std::string(build::kContentSecurityPolicy);

  auto version = parse_semver(build::kVersionText);
  if (!version) throw std::runtime_error(version.error());
  c.package = {std::string(kProductName), *version, std::string(build::kAuthors), std::string(kProductName),
               std::string(kCrateName)};

  // 32 * 32 pixels at 4 bytes each make 4096 bytes. With any other size the width and height below
  // would disagree with the span they describe.
  const size_t icon_bytes = size_t(sundew_brand_icon_end - sundew_brand_icon_start);
  if (icon_bytes != kIconSize * kIconSize * 4) throw std::runtime_error("brand icon is not 32x32 RGBA");
  c.default_window_icon = {{sundew_brand_icon_start, icon_bytes}, kIconSize, kIconSize};

  c.updater.active = true;
  c.updater.endpoints = {std::string(build::kUpdateEndpoint)};
  c.updater.pubkey = std::string(build::kUpdaterPubkey);
  c.deep_link_schemes = {std::string(kDeepLinkScheme)};
  c.publishable_key = std::string(build::kPublishableKey);
  c.extra_ca_file = std::string(build::kExtraCaFile);

  c.page_scripts = {
      script(sundew_script_internals_start, sundew_script_internals_end),
      script(sundew_script_global_api_start, sundew_script_global_api_end),
  };
  c.link_interception_script = script(sundew_script_link_interception_start, sundew_script_link_interception_end);
  c.os_script_template = script(sundew_script_os_start, sundew_script_os_end);
  c.bridge_world_script = script(sundew_script_bridge_world_start, sundew_script_bridge_world_end);
  c.console_detail_script = script(sundew_script_console_detail_start, sundew_script_console_detail_end);
  c.permissions = &permission_lists();
  c.web_files = &web_files();
  return c;
}

// Labels are compared exactly, and the first window wins if a label repeats. The result points
// into context.windows, so it dangles once that vector is changed or the context is destroyed.
const WindowConfig* find_window_config(const AppContext& context, std::string_view label) {
  for (const WindowConfig& w : context.windows) {
    if (w.label == label) return &w;
  }
  return nullptr;
}

}  // namespace sundew
