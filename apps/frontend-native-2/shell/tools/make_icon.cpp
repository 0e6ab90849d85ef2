// sundew-make-icon <out> [size]: draws the brand mark (a red cog-like disc with soft edges on a
// transparent background), size by size pixels (default 32). An <out> ending in ".png" gets a PNG
// image (the installed desktop icons); any other name the raw RGBA bytes (the built-in window icon).
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> draw(int size) {
  // The mark's proportions, on its 32-pixel design grid.
  const double k = size / 32.0;
  constexpr double kTeeth = 8;
  const double outer = 14.5 * k, inner = 11.5 * k, hole = 4.5 * k;
  std::vector<uint8_t> px(size_t(size) * size * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // 4x4 supersampling gives the soft, partly transparent edge.
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const double dx = x + (sx + 0.5) / 4 - size / 2.0, dy = y + (sy + 0.5) / 4 - size / 2.0;
          const double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
          const double tooth = std::cos(a * kTeeth) > 0.2 ? outer : inner;
          if (r <= tooth && r >= hole) ++hits;
        }
      }
      uint8_t* p = &px[(size_t(y) * size + x) * 4];
      p[0] = 0xE1, p[1] = 0x1D, p[2] = 0x2B;
      p[3] = static_cast<uint8_t>(hits * 255 / 16);
      if (p[3] == 0) p[0] = p[1] = p[2] = 0;
    }
  }
  return px;
}

void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// An 8-bit RGBA PNG: rows with filter 0, one zlib stream.
std::string png(const std::vector<uint8_t>& px, int size) {
  std::string raw;
  for (int y = 0; y < size; ++y) {
    raw += char(0);
    raw.append(reinterpret_cast<const char*>(&px[size_t(y) * size * 4]), size_t(size) * 4);
  }
  uLongf packed_size = compressBound(uLong(raw.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
            uLong(raw.size()), 9);
  packed.resize(packed_size);
  std::string header;
  put32(header, uint32_t(size));
  put32(header, uint32_t(size));
  header += "\x08\x06\x00\x00\x00";  // 8 bits, RGBA, deflate, no filter method, no interlace
  header.resize(13);
  std::string out = "\x89PNG\r\n\x1a\n";
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", "");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <out> [size]\n", argv[0]);
    return 2;
  }
  const int size = argc == 3 ? std::atoi(argv[2]) : 32;
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "sundew-make-icon: the size must lie between 16 and 1024 pixels\n");
    return 2;
  }
  const std::vector<uint8_t> px = draw(size);
  const std::string name = argv[1];
  const bool as_png = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
  const std::string bytes = as_png ? png(px, size) : std::string(px.begin(), px.end());
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "sundew-make-icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
