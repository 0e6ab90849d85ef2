#pragma once
// A small web folder written to a temporary directory and built into a table by the same
// generator code as the shipped build.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/embed_builder.h"

namespace sundew::testing {

inline const std::string kIndexHtml = "<!doctype html>\n<html><head><title>t</title></head><body>start</body></html>";
inline const std::string kIco = std::string("\x00\x00\x01\x00\x01\x00", 6) + "icon-bytes";
inline const std::string kPng = "\x89PNG\r\n\x1a\n" + std::string("png-bytes");

// Files of the fixture: key relative to the root, content.
inline std::vector<std::pair<std::string, std::string>> fixture_files(bool with_index = true) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"favicon.ico", kIco},
      {"assets/index-AbC_12-x.js", "import './other.js';\nconsole.log('entry');\n"},
      {"assets/index-AbC_12-x.js.map", "{\"version\":3,\"sources\":[]}"},
      {"assets/index-Zz.css", "body { margin: 0 }"},
      {"brand/logo.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"></svg>"},
      {"brand/mark.png", kPng},
      {"placeholder-avatar.jpg", "<html><body>not a picture</body></html>"},
      {"data.json", "{\"a\":1}"},
      {"notes.txt", "plain words"},
      {"unknown.xyz", "something"},
      {"noext", "raw"},
      {"docs/index.html", "<html><body>docs</body></html>"},
      {"about.html", "<html><body>about</body></html>"},
  };
  if (with_index) files.push_back({"index.html", kIndexHtml});
  return files;
}

// Writes files into a fresh temporary folder; removed when the object goes away.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/sundew-test-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& rel, const std::string& content) const {
    const auto p = path_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(content.data(), std::streamsize(content.size()));
  }

 private:
  std::filesystem::path path_;
};

// A built table and the views that EmbeddedFiles reads.
struct FixtureTable {
  embed::BuiltTable table;
  std::vector<EmbeddedEntry> entries;
  EmbeddedFiles files() const { return EmbeddedFiles(table.blob, entries); }
  const embed::BuiltEntry& entry(std::string_view key) const {
    for (const auto& e : table.entries) {
      if (e.path == key) return e;
    }
    throw std::runtime_error("no entry " + std::string(key));
  }
};

inline FixtureTable build_fixture(bool with_index = true) {
  TempDir dir;
  for (const auto& [rel, content] : fixture_files(with_index)) dir.write(rel, content);
  auto built = embed::build_table(dir.path(), 4);
  if (!built) throw std::runtime_error(built.error());
  FixtureTable t{std::move(*built), {}};
  t.entries = t.table.views();
  return t;
}

}  // namespace sundew::testing
