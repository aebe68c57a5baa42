#pragma once
// Small picture icons for the screens (coin, sword, bow, their upgrades, the video mark, the
// pointing hand), painted in code into RGBA pixels. Shapes are distance functions in pixel units,
// so every edge is antialiased without supersampling.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace Qor::App {

class IconPainter {
 public:
  explicit IconPainter(int size);

  // Coordinates are in 0..1 of the icon's side, y down; radii and widths too.
  void Circle(qor::engine::Vec2 center, float radius, qor::engine::Color color);
  void Ring(qor::engine::Vec2 center, float radius, float width, qor::engine::Color color);
  void Capsule(qor::engine::Vec2 a, qor::engine::Vec2 b, float radius, qor::engine::Color color);
  void Triangle(qor::engine::Vec2 a, qor::engine::Vec2 b, qor::engine::Vec2 c, qor::engine::Color color);
  // Any simple polygon, convex or not (a star).
  void Polygon(std::span<const qor::engine::Vec2> corners, qor::engine::Color color);
  void Box(qor::engine::Vec2 center, qor::engine::Vec2 halfSize, float cornerRadius, qor::engine::Color color);
  // An arc of a ring from angle a0 to a1 (radians, 0 = +x, growing clockwise on screen).
  void Arc(qor::engine::Vec2 center, float radius, float width, float a0, float a1, qor::engine::Color color);

  int Size() const { return size_; }
  std::vector<uint8_t> Pixels() const;  // size x size x 4 bytes, top row first

 private:
  template <class Distance>
  void Fill(Distance distance, qor::engine::Color color);

  int size_;
  std::vector<float> layer_;  // straight-alpha RGBA, 0..1
};

// The named icon at size x size px; an unknown name gives a plain white disc.
std::vector<uint8_t> PaintIcon(std::string_view name, int size);

}  // namespace Qor::App
