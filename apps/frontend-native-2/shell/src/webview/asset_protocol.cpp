/*
 * Turns a request address into an embedded file and a finished answer with its headers.
 * serve_asset reduces the address to a path, looks up a fixed list of names in the file table and
 * takes the first hit. The type then comes from the leading bytes, with the extension as second
 * choice. serves_cheaply walks the same names in the same order, so a change to the lookup has to
 * keep both in step.
 */
#include "webview/asset_protocol.h"

#include <array>

#include "core/log.h"
#include "core/text.h"

namespace sundew {

// Names compare without regard to case and the first match wins. The view points into this
// response's headers and must not outlive them.
std::string_view AssetResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (ascii_lower(k) == ascii_lower(name)) return v;
  }
  return {};
}

// For "/a%20b.js?v=1" after the origin, the query goes, the escape becomes a space and the leading
// slash is dropped, which leaves "a b.js".
std::string request_path(std::string_view uri, std::string_view origin) {
  // The cut comes before decoding, so an encoded "%3F" or "%23" stays part of the file name.
  if (const size_t cut = uri.find_first_of("?#"); cut != std::string_view::npos) uri = uri.substr(0, cut);
  std::string_view path = uri.starts_with(origin) ? uri.substr(origin.size()) : std::string_view{};
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = utf8_lossy(percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string asset_key(std::string_view path) {
  std::string key = "/";
  for (std::string_view segment : split(path, '/')) {
    if (segment.empty()) continue;  // repeated separators collapse, as in any file path
    key.append(segment);
    key.push_back('/');
  }
  // Each segment brought its own trailing "/", so the last one goes: "a//b/" ends as "/a/b". The
  // size test keeps the lone "/" of an empty path.
  if (key.size() > 1) key.pop_back();
  return key;
}

namespace {

bool starts_with_bytes(std::span<const uint8_t> bytes, std::string_view prefix, size_t at = 0) {
  if (bytes.size() < at + prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The cast matters for prefix bytes above 0x7F: as a signed char, 0x89 would be negative and
    // could not equal the byte 137.
    if (bytes[at + i] != static_cast<uint8_t>(prefix[i])) return false;
  }
  return true;
}

// HTML: optional leading white space, then a known tag opening (case-insensitive), then a
// space or ">" (the WHATWG sniffing patterns).
bool looks_like_html(std::span<const uint8_t> bytes) {
  // The order of the tags does not matter: for "<body>" the entry "<b" matches, but the "o" after
  // it is neither a space nor ">".
  static constexpr std::array<std::string_view, 17> kTags = {
      "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table",
      "<a", "<style", "<title", "<b", "<body", "<br", "<p", "<!--"};
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' ||
                              bytes[i] == '\f'))
    ++i;
  for (std::string_view tag : kTags) {
    // The extra byte is the one after the tag, which is read below even when the tag did not
    // match.
    if (bytes.size() < i + tag.size() + 1) continue;
    bool match = true;
    for (size_t k = 0; k < tag.size() && match; ++k) {
      uint8_t c = bytes[i + k];
      if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
      match = c == static_cast<uint8_t>(tag[k]);
    }
    const uint8_t after = bytes[i + tag.size()];
    if (match && (after == ' ' || after == '>')) return true;
  }
  return false;
}

struct Signature {
  std::string_view magic;
  size_t offset;
  std::string_view type;
};

// The first matching row wins. Magics with a zero byte state their length, because a view made
// from a bare literal ends at the first zero. Splitting "\x7F" "ELF" keeps the hex escape from
// taking in the "E".
constexpr std::array<Signature, 24> kSignatures = {{
    {"\x89PNG\r\n\x1a\n", 0, "image/png"},
    {"\xFF\xD8\xFF", 0, "image/jpeg"},
    {"GIF87a", 0, "image/gif"},
    {"GIF89a", 0, "image/gif"},
    {"WEBP", 8, "image/webp"},
    {std::string_view("\x00\x00\x01\x00", 4), 0, "image/vnd.microsoft.icon"},
    {"BM", 0, "image/bmp"},
    {"%PDF-", 0, "application/pdf"},
    {std::string_view("PK\x03\x04", 4), 0, "application/zip"},
    {"\x1F\x8B", 0, "application/gzip"},
    {std::string_view("\x00" "asm", 4), 0, "application/wasm"},
    {"ftyp", 4, "video/mp4"},
    {"\x1A\x45\xDF\xA3", 0, "video/webm"},
    {"OggS", 0, "audio/ogg"},
    {"ID3", 0, "audio/mpeg"},
    {"WAVE", 8, "audio/x-wav"},
    {"fLaC", 0, "audio/x-flac"},
    {"wOFF", 0, "font/woff"},
    {"wOF2", 0, "font/woff2"},
    {std::string_view("\x00\x01\x00\x00\x00", 5), 0, "font/ttf"},
    {"OTTO", 0, "font/otf"},
    {"\x7F" "ELF", 0, "application/x-executable"},
    {"<?xml", 0, "text/xml"},
    {"7z\xBC\xAF\x27\x1C", 0, "application/x-7z-compressed"},
}};

std::string_view extension_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

}  // namespace

std::string_view sniff_content_type(std::span<const uint8_t> bytes) {
  if (looks_like_html(bytes)) return "text/html";
  for (const Signature& s : kSignatures) {
    // "WEBP" and "WAVE" sit at offset 8 of a RIFF container, so the container's own mark at offset
    // 0 is required too.
    if (s.type == "image/webp" && !starts_with_bytes(bytes, "RIFF")) continue;
    if (s.type == "audio/x-wav" && !starts_with_bytes(bytes, "RIFF")) continue;
    if (starts_with_bytes(bytes, s.magic, s.offset)) return s.type;
  }
  return {};
}

std::string_view extension_content_type(std::string_view path) {
  const std::string ext = ascii_lower(extension_of(path));
  if (ext.empty()) return "application/octet-stream";
  struct Row {
    std::string_view ext, type;
  };
  static constexpr std::array<Row, 17> kTable = {{
      {"css", "text/css"},       {"less", "text/css"},
      {"sass", "text/css"},      {"styl", "text/css"},
      {"csv", "text/csv"},       {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"}, {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},  {"txt", "text/plain"},
      {"", ""},
  }};
  for (const Row& row : kTable) {
    if (!row.ext.empty() && row.ext == ext) return row.type;
  }
  // A name without an extension is typed as binary, but an unlisted extension as HTML:
  // "app.js.map" ends here when its bytes gave no type.
  return "text/html";
}

std::string content_type_for(std::string_view requested_path, std::span<const uint8_t> bytes) {
  // An SVG goes by its name before its bytes are looked at, since one that begins with "<?xml"
  // would be sniffed as text/xml.
  if (requested_path.ends_with(".svg")) return std::string(extension_content_type(requested_path));
  const std::string_view sniffed = sniff_content_type(bytes);
  if (!sniffed.empty() && sniffed != "text/plain") return std::string(sniffed);
  return std::string(extension_content_type(requested_path));
}

namespace {
// The lookups of one request in order: the path, the path + ".html", its "index.html", the start page.
std::array<std::string, 4> candidates(const std::string& path) {
  return {path, path + ".html", path + "/index.html", "index.html"};
}

SharedBytes text_bytes(std::string_view text) {
  return std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
}
}  // namespace

AssetResponse serve_asset(const EmbeddedFiles& files, std::string_view uri, std::string_view origin,
                          std::string_view policy) {
  const std::string path = request_path(uri, origin);
  const auto tried = candidates(path);
  AssetResponse response;
  for (size_t i = 0; i < tried.size(); ++i) {
    const std::string key = asset_key(tried[i]);
    if (SharedBytes bytes = files.get(key)) {
      if (key.ends_with(".html")) {
        // Pages are served as UTF-8 text; only a page with invalid sequences gets a repaired copy.
        const std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        const std::string text = utf8_lossy(raw);
        response.body = text == raw ? std::move(bytes) : text_bytes(text);
      } else {
        response.body = std::move(bytes);
      }
      response.status = 200;
      // The type is judged by the path asked for, not by the name that was found. A missing "a.js"
      // answered with the start page still becomes text/html when the page's bytes are sniffed as
      // HTML.
      const std::string type = content_type_for(path, response.bytes());
      response.headers = {{"Content-Type", type}, {"Access-Control-Allow-Origin", std::string(origin)}};
      // Whatever a web view would render as a page runs under the policy: the start page, and a
      // source map or picture name that is typed as HTML.
      if (type == "text/html" && !policy.empty()) response.headers.emplace_back("Content-Security-Policy", policy);
      return response;
    }
    if (i + 1 < tried.size()) log_debug("asset " + tried[i] + " not found; fallback to " + tried[i + 1]);
  }
  // Reached when even the start page is not in the table.
  response.status = 500;
  response.headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", std::string(origin)}};
  response.body = text_bytes("asset not found: " + path);
  return response;
}

bool serves_cheaply(const EmbeddedFiles& files, std::string_view uri, std::string_view origin, uint64_t small_size) {
  for (const std::string& candidate : candidates(request_path(uri, origin))) {
    const std::string key = asset_key(candidate);
    // A name that is not cheap ends the walk before its presence is asked. If no name exists,
    // serve_asset builds just a short error text, which is cheap as well.
    if (!files.cheap(key, small_size)) return false;
    if (files.contains(key)) return true;
  }
  return true;
}

}  // namespace sundew
