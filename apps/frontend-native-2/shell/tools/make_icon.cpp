// sundew-make-icon <out>: draws the 32x32 RGBA brand mark (a red cog-like disc with soft edges
// on a transparent background) and writes its 4,096 raw bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out>\n", argv[0]);
    return 2;
  }
  constexpr int kSize = 32;
  constexpr double kTeeth = 8, kOuter = 14.5, kInner = 11.5, kHole = 4.5;
  std::vector<uint8_t> px(kSize * kSize * 4, 0);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // 4x4 supersampling gives the soft, partly transparent edge.
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const double dx = x + (sx + 0.5) / 4 - kSize / 2.0, dy = y + (sy + 0.5) / 4 - kSize / 2.0;
          const double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
          const double tooth = std::cos(a * kTeeth) > 0.2 ? kOuter : kInner;
          if (r <= tooth && r >= kHole) ++hits;
        }
      }
      uint8_t* p = &px[(y * kSize + x) * 4];
      p[0] = 0xE1, p[1] = 0x1D, p[2] = 0x2B;
      p[3] = static_cast<uint8_t>(hits * 255 / 16);
      if (p[3] == 0) p[0] = p[1] = p[2] = 0;
    }
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(px.data(), 1, px.size(), f) != px.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "sundew-make-icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
