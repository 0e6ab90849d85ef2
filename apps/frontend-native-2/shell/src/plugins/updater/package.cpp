#include "plugins/updater/package.h"

#include <zlib.h>

#include <cstring>

#include "context/semver.h"

namespace sundew {

namespace {

constexpr size_t kBlock = 512;
constexpr size_t kMaxUnpacked = size_t(1) << 30;  // 1 GiB: far above any executable

Result<std::string> gunzip(std::string_view in) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return Error{"cannot unpack the update package"};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  std::string out;
  char buf[1 << 16];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      return Error{"the update package is not a valid gzip stream"};
    }
    out.append(buf, sizeof buf - z.avail_out);
    if (out.size() > kMaxUnpacked) {
      inflateEnd(&z);
      return Error{"the update package is too large"};
    }
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
      inflateEnd(&z);
      return Error{"the update package is truncated"};
    }
  }
  inflateEnd(&z);
  return out;
}

uint64_t octal(std::string_view field) {
  uint64_t v = 0;
  for (char c : field) {
    if (c < '0' || c > '7') break;
    v = v * 8 + uint64_t(c - '0');
  }
  return v;
}

}  // namespace

Result<std::string> executable_from_package(std::string_view tar_gz) {
  auto tar = gunzip(tar_gz);
  if (!tar) return Error{tar.error()};
  std::string_view t = *tar;
  size_t at = 0;
  while (at + kBlock <= t.size()) {
    const std::string_view header = t.substr(at, kBlock);
    if (header.find_first_not_of('\0') == std::string_view::npos) break;  // end of archive
    const uint64_t size = octal(header.substr(124, 12));
    const char type = header[156];
    at += kBlock;
    if (size > t.size() - at) return Error{"the update package is truncated"};
    if (type == '0' || type == '\0') return std::string(t.substr(at, size));
    at += (size + kBlock - 1) / kBlock * kBlock;
  }
  return Error{"the update package holds no executable"};
}

Result<bool> is_newer_version(std::string_view offered, std::string_view running) {
  auto a = parse_semver(offered);
  if (!a) return Error{a.error()};
  auto b = parse_semver(running);
  if (!b) return Error{b.error()};
  return a->compare(*b) > 0;
}

Result<std::optional<UpdateOffer>> parse_update_manifest(std::string_view body, std::string_view running,
                                                         std::string_view installed, std::string_view target_key) {
  Json manifest = Json::parse(body, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return Error{"the update manifest is not valid"};
  auto version = string_member(manifest, "version");
  if (!version) return Error{"the update manifest is not valid"};
  if (version->starts_with('v')) version->erase(0, 1);
  auto newer = is_newer_version(*version, running);
  if (!newer) return Error{"the update manifest is not valid: " + newer.error()};
  if (!installed.empty()) {
    auto beyond = is_newer_version(*version, installed);
    if (!beyond) return Error{"the update manifest is not valid: " + beyond.error()};
    if (!*beyond) return std::optional<UpdateOffer>{};
  }
  if (!*newer) return std::optional<UpdateOffer>{};
  const Json* platform = &manifest;
  if (const auto platforms = manifest.find("platforms"); platforms != manifest.end()) {
    if (!platforms->is_object()) return Error{"the update manifest is not valid: platforms must be an object"};
    const auto it = platforms->find(target_key);
    if (it == platforms->end() || !it->is_object()) {
      return Error{"the update has no package for " + std::string(target_key)};
    }
    platform = &*it;
  }
  auto url = string_member(*platform, "url");
  auto signature = string_member(*platform, "signature");
  if (!url || !signature) return Error{"the update manifest is not valid: url and signature are required"};
  return std::optional<UpdateOffer>{UpdateOffer{*version, *url, *signature, std::move(manifest)}};
}

}  // namespace sundew
