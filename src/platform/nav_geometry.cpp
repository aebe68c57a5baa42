#include "platform/nav_geometry.h"

namespace qor::engine {

int NavGeometry::AddVertex(Vec3 v) {
  vertices.push_back(v);
  return static_cast<int>(vertices.size()) - 1;
}

void NavGeometry::AddTriangle(int a, int b, int c, bool isWalkable) {
  triangles.insert(triangles.end(), {a, b, c});
  walkable.push_back(isWalkable ? 1 : 0);
}

void NavGeometry::AddQuad(Vec3 center, float sizeX, float sizeZ) {
  const float hx = sizeX * 0.5f, hz = sizeZ * 0.5f;
  const int a = AddVertex(center + Vec3{-hx, 0, -hz});
  const int b = AddVertex(center + Vec3{-hx, 0, hz});
  const int c = AddVertex(center + Vec3{hx, 0, hz});
  const int d = AddVertex(center + Vec3{hx, 0, -hz});
  AddTriangle(a, b, d, true);
  AddTriangle(d, b, c, true);
}

void NavGeometry::AddBox(Vec3 center, Vec3 size, bool walkableTop) {
  const Vec3 h = size * 0.5f;
  // Corners: bottom ring 0..3, top ring 4..7, both in the same order as AddQuad.
  int v[8];
  const float xs[4] = {-h.x, -h.x, h.x, h.x};
  const float zs[4] = {-h.z, h.z, h.z, -h.z};
  for (int i = 0; i < 4; ++i) {
    v[i] = AddVertex(center + Vec3{xs[i], -h.y, zs[i]});
    v[i + 4] = AddVertex(center + Vec3{xs[i], h.y, zs[i]});
  }
  AddTriangle(v[4], v[5], v[7], walkableTop);
  AddTriangle(v[7], v[5], v[6], walkableTop);
  // The sides are vertical, so Recast never walks on them; they give the box its outline in the
  // columns along its edges. No bottom face: it would only add a span under the box.
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    AddTriangle(v[i], v[j], v[j + 4], false);
    AddTriangle(v[i], v[j + 4], v[i + 4], false);
  }
  if (!walkableTop) blockers.push_back({center - h, center + h});
}

void NavGeometry::Append(const NavGeometry& other, Vec3 offset) {
  const int base = static_cast<int>(vertices.size());
  vertices.reserve(vertices.size() + other.vertices.size());
  for (Vec3 v : other.vertices) vertices.push_back(v + offset);
  triangles.reserve(triangles.size() + other.triangles.size());
  for (int i : other.triangles) triangles.push_back(i + base);
  walkable.insert(walkable.end(), other.walkable.begin(), other.walkable.end());
  for (const NavBlocker& b : other.blockers) blockers.push_back({b.min + offset, b.max + offset});
}

}  // namespace qor::engine
