#pragma once
// Update packages: a gzip tarball holding the new executable.
#include <string>
#include <string_view>

#include <optional>

#include <nlohmann/json.hpp>

#include "core/json_util.h"
#include "core/result.h"

namespace sundew {

// The first regular file of a gzip-compressed tar archive.
Result<std::string> executable_from_package(std::string_view tar_gz);

// Whether an offered version is newer than the running one (both semantic versions).
Result<bool> is_newer_version(std::string_view offered, std::string_view running);

// What a manifest offers for one target: the version without a leading "v", where the package
// lies and its signature, and the manifest itself.
struct UpdateOffer {
  std::string version;
  std::string url;
  std::string signature;
  Json manifest;
};

// Checks what a verified signature's trusted comment says of the signed file ("timestamp:…\tfile:<name>"):
// the name must be the package's own (the last part of its address) and carry the offered version, so
// an older signed package cannot be offered as a newer version.
Result<void> check_signed_package(std::string_view trusted_comment, std::string_view package_url,
                                  std::string_view offered_version);

// Reads an update manifest's text. Nothing is offered when its version is not newer than
// `running`, or not newer than `installed` once an update was installed (empty: none was).
// Manifests of another shape are refused with a reason, never thrown over.
Result<std::optional<UpdateOffer>> parse_update_manifest(std::string_view body, std::string_view running,
                                                         std::string_view installed, std::string_view target_key);

}  // namespace sundew
