/*
 * Decides whether an update manifest offers something newer, checks that a signed package is the
 * one offered, and unpacks the executable from it. The functions keep no state and report bad
 * input as an Error. The signed-name check works on a trusted comment, so the signature has to be
 * verified before it means anything.
 */
#include "plugins/updater/package.h"

#include <zlib.h>

#include <cstring>

#include "context/semver.h"
#include "core/text.h"

namespace sundew {

namespace {

// Tar headers fill one block of this size, and file contents are padded to a multiple of it.
constexpr size_t kBlock = 512;
constexpr size_t kMaxUnpacked = size_t(1) << 30;  // 1 GiB: far above any executable

Result<std::string> gunzip(std::string_view in) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
  // format.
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
    // Checked after each chunk of at most 64 KiB, so a small input that expands enormously is
    // stopped just past the limit.
    if (out.size() > kMaxUnpacked) {
      inflateEnd(&z);
      return Error{"the update package is too large"};
    }
    // With the input used up and room left in the buffer, inflate has nothing more to give, so the
    // stream ended early. A full buffer may hide pending output and gets another round.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
      inflateEnd(&z);
      return Error{"the update package is truncated"};
    }
  }
  inflateEnd(&z);
  return out;
}

// Stops at the first character that is not an octal digit, such as the NUL or space ending a tar
// field: "00000001750" gives 1000. A field without leading digits gives 0.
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
    // Since at never exceeds t.size() here, the subtraction cannot wrap, whereas adding size to at
    // could.
    if (size > t.size() - at) return Error{"the update package is truncated"};
    // Old archives mark a regular file with a NUL type instead of '0'. Other entries, such as
    // folders, are skipped.
    if (type == '0' || type == '\0') return std::string(t.substr(at, size));
    // Rounds the contents up to whole blocks: 1000 bytes move on by 1024.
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

namespace {

// The file name of a package address: its last path part, percent-decoded, without query or fragment.
std::string package_file_name(std::string_view url) {
  // The query goes first, so a slash inside it is not taken for a path separator.
  url = url.substr(0, url.find_first_of("?#"));
  if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 3);
    const size_t path = url.find('/');
    // An address with a host but no path yields an empty name rather than the host.
    url = path == std::string_view::npos ? std::string_view() : url.substr(path);
  }
  // Decoding after the cut keeps an encoded slash from splitting the name. Without a slash, rfind
  // gives npos and adding 1 wraps to 0, which keeps the whole string.
  return percent_decode(url.substr(url.rfind('/') + 1));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The first version in a file name: where "<digits>.<digits>.<digits>" begins after a separator.
size_t version_start(std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    // A number inside a word is passed over: in "app2-1.2.3.tar.gz" the 2 follows a letter, so the
    // result is 5, where "1.2.3" begins.
    if (i > 0 && name[i - 1] != '-' && name[i - 1] != '_' && name[i - 1] != 'v') continue;
    size_t at = i;
    int parts = 0;
    while (parts < 3) {
      const size_t digits = at;
      while (at < name.size() && is_digit(name[at])) ++at;
      if (at == digits) break;
      if (++parts < 3) {
        if (at >= name.size() || name[at] != '.') break;
        ++at;
      }
    }
    if (parts == 3) return i;
  }
  return std::string_view::npos;
}

}  // namespace

Result<void> check_signed_package(std::string_view trusted_comment, std::string_view package_url,
                                  std::string_view offered_version) {
  std::string_view signed_name;
  for (std::string_view field : split(trusted_comment, '\t')) {
    if (field.starts_with("file:")) signed_name = field.substr(5);
  }
  const std::string name = package_file_name(package_url);
  if (signed_name.empty()) return Error{"the update's signature names no signed file"};
  if (signed_name != name) {
    return Error{"the update's signature was made for " + std::string(signed_name) + ", not for the package " + name};
  }
  const size_t at = version_start(signed_name);
  const std::string_view rest = at == std::string_view::npos ? std::string_view() : signed_name.substr(at);
  // The version must end where the offered one does. For 1.2.3, "1.2.3.tar.gz" and "1.2.3-x64"
  // match, while "1.2.30.tar.gz" and "1.2.3.4.tar.gz" do not, because a digit continues the
  // version.
  const bool same = rest.starts_with(offered_version) &&
                    (rest.size() == offered_version.size() || rest[offered_version.size()] == '-' ||
                     rest[offered_version.size()] == '_' ||
                     (rest[offered_version.size()] == '.' &&
                      (rest.size() == offered_version.size() + 1 || !is_digit(rest[offered_version.size() + 1]))));
  if (!same) {
    return Error{"the update's signed package " + std::string(signed_name) + " is not version " + std::string(offered_version)};
  }
  return {};
}

Result<std::optional<UpdateOffer>> parse_update_manifest(std::string_view body, std::string_view running,
                                                         std::string_view installed, std::string_view target_key) {
  // Exceptions are turned off, so malformed text comes back as a discarded value.
  Json manifest = Json::parse(body, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return Error{"the update manifest is not valid"};
  auto version = string_member(manifest, "version");
  if (!version) return Error{"the update manifest is not valid"};
  if (version->starts_with('v')) version->erase(0, 1);
  auto newer = is_newer_version(*version, running);
  if (!newer) return Error{"the update manifest is not valid: " + newer.error()};
  // After an install the running process still has its old version: running 1.0.0 with 1.1.0
  // installed, a manifest for 1.1.0 offers nothing.
  if (!installed.empty()) {
    auto beyond = is_newer_version(*version, installed);
    if (!beyond) return Error{"the update manifest is not valid: " + beyond.error()};
    if (!*beyond) return std::optional<UpdateOffer>{};
  }
  if (!*newer) return std::optional<UpdateOffer>{};
  // A manifest without "platforms" carries url and signature at its top level.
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
  // platform points into manifest, so the manifest is moved only after url and signature have been
  // read.
  return std::optional<UpdateOffer>{UpdateOffer{*version, *url, *signature, std::move(manifest)}};
}

}  // namespace sundew
