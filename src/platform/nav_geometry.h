#pragma once
// The input of a navigation bake: a triangle soup with a walkable mark per triangle, plus the
// solid volumes of obstacles. Built from simple shapes (ground quads, boxes) and copied along a
// level with Append, so the same stage piece can be laid out several times.

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace qor::engine {

// An axis-aligned solid that nothing may walk on or through. Recast only rasterizes surfaces, so
// the ground under a tall box would otherwise stay walkable inside it, as an island.
struct NavBlocker {
  Vec3 min;  // metres, world
  Vec3 max;  // metres, world

  bool operator==(const NavBlocker&) const = default;
};

struct NavGeometry {
  std::vector<Vec3> vertices;      // metres, world
  std::vector<int> triangles;      // three indices per triangle; Cross(b - a, c - a) points up on ground
  std::vector<uint8_t> walkable;   // one per triangle: 1 ground, 0 obstacle
  std::vector<NavBlocker> blockers;

  // A flat walkable rectangle centred on `center`, spanning sizeX by sizeZ metres.
  void AddQuad(Vec3 center, float sizeX, float sizeZ);
  // A box of `size` metres centred on `center`. With walkableTop its top is ground (a platform or
  // a thick floor); without, it is an obstacle: its top is not walkable and its footprint blocks.
  void AddBox(Vec3 center, Vec3 size, bool walkableTop);
  // Copies another geometry moved by `offset` metres.
  void Append(const NavGeometry& other, Vec3 offset);

  int TriangleCount() const { return static_cast<int>(triangles.size() / 3); }
  bool Empty() const { return triangles.empty(); }
  bool operator==(const NavGeometry&) const = default;

 private:
  int AddVertex(Vec3 v);
  void AddTriangle(int a, int b, int c, bool isWalkable);
};

}  // namespace qor::engine
