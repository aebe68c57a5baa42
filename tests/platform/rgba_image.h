#pragma once
// A frame read back from the renderer, and the colour distance the render tests judge by.

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qor::test {

struct Pixel {
  int r = 0, g = 0, b = 0;
  int DistanceTo(const Pixel& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

struct RgbaImage {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  Pixel At(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

}  // namespace qor::test
