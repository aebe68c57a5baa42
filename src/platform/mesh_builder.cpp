/*
 * Builds solid shapes out of flat polygons and appends them to a mesh. Each shape works out its
 * corners around a local origin, rotates them, moves them to its centre or base, and passes them
 * to AddFace in counter-clockwise order seen from outside. AddFace gives every face its own
 * vertices with one shared normal, so edges look hard and faces share no vertices. New indices
 * start at the mesh's current vertex count, which lets shapes pile up in one mesh. Merge appends a
 * finished mesh through a matrix instead.
 */
#include "platform/mesh_builder.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qor::engine::gfx {
namespace {

// Newell's method: robust for any planar polygon, also for slightly uneven quads.
Vec3 PolygonNormal(std::span<const Vec3> corners) {
  // The edge sums add up to twice the polygon's area along its normal. For (0,0,0), (0,0,1),
  // (1,0,1), (1,0,0) only the third edge adds to y, giving 2, so the normal is +Y. Corners without
  // area end as a zero vector.
  Vec3 n;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Vec3 a = corners[i];
    const Vec3 b = corners[(i + 1) % corners.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n.Normalized();
}

constexpr std::array<Vec2, 4> kSquareUvs = {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}};

// Corner on a ring around +Y: angle 0 on +Z, growing toward +X, so that growing angles run
// counter-clockwise seen from above.
Vec3 RingPoint(float radius, float angle, float y) {
  return {radius * std::sin(angle), y, radius * std::cos(angle)};
}

}  // namespace

void AddFace(MeshData& mesh, std::span<const Vec3> corners, Color color, std::span<const Vec2> uvs) {
  if (corners.size() < 3) return;
  const Vec3 normal = PolygonNormal(corners);
  // Taken before the corners are pushed, so it is the index of this face's corner 0.
  const auto first = static_cast<uint32_t>(mesh.vertices.size());
  for (size_t i = 0; i < corners.size(); ++i) {
    // Corners without a UV of their own walk around the unit square, so a box shows the whole
    // texture on each side.
    const Vec2 uv = i < uvs.size() ? uvs[i] : kSquareUvs[i % kSquareUvs.size()];
    mesh.vertices.push_back({corners[i], normal, color, uv});
  }
  // A fan from corner 0: four corners give (0,1,2) and (0,2,3). This fills the outline correctly
  // for convex polygons, which is what the shapes below pass.
  for (uint32_t i = 1; i + 1 < corners.size(); ++i) {
    mesh.indices.insert(mesh.indices.end(), {first, first + i, first + i + 1});
  }
}

void AddBox(MeshData& mesh, Vec3 center, Vec3 size, Color color, Quat rotation) {
  const Vec3 h = size * 0.5f;
  // Each face as (normal, u, v) with u x v = normal, so -u-v, +u-v, +u+v, -u+v winds outward.
  struct FaceAxes {
    Vec3 n, u, v;
  };
  static constexpr std::array<FaceAxes, 6> kFaces = {{
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  }};
  for (const FaceAxes& f : kFaces) {
    // Each axis is a unit vector, so scaling picks out its own half extent. Size (2,4,6) on the +X
    // face gives n = (1,0,0), u = (0,2,0), v = (0,0,3) and a first corner of (1,-2,-3).
    const Vec3 n = f.n.Scaled(h), u = f.u.Scaled(h), v = f.v.Scaled(h);
    const std::array<Vec3, 4> local = {n - u - v, n + u - v, n + u + v, n - u + v};
    std::array<Vec3, 4> corners;
    for (size_t i = 0; i < local.size(); ++i) corners[i] = center + rotation.Rotate(local[i]);
    AddFace(mesh, corners, color);
  }
}

void AddQuad(MeshData& mesh, Vec3 center, Vec2 size, Color color, Quat rotation) {
  const float hx = size.x * 0.5f, hz = size.y * 0.5f;
  // u = +Z, v = +X gives a face toward +Y.
  const std::array<Vec3, 4> local = {Vec3{-hx, 0, -hz}, Vec3{-hx, 0, hz}, Vec3{hx, 0, hz},
                                     Vec3{hx, 0, -hz}};
  std::array<Vec3, 4> corners;
  for (size_t i = 0; i < local.size(); ++i) corners[i] = center + rotation.Rotate(local[i]);
  // U follows local X and V follows local Z. The default square would swap them, because corner 1
  // lies toward +Z here.
  const std::array<Vec2, 4> uvs = {Vec2{0, 0}, Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0}};
  AddFace(mesh, corners, color, uvs);
}

void AddFrustum(MeshData& mesh, Vec3 baseCenter, float bottomRadius, float topRadius, float height,
                Color color, int sides, Quat rotation) {
  sides = std::max(sides, 3);
  std::vector<Vec3> bottom(sides), top(sides);
  for (int i = 0; i < sides; ++i) {
    const float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
    // The bottom ring sits at local height 0, so a rotation tilts the shape about its base centre,
    // not its middle.
    bottom[i] = baseCenter + rotation.Rotate(RingPoint(bottomRadius, angle, 0));
    top[i] = baseCenter + rotation.Rotate(RingPoint(topRadius, angle, height));
  }
  for (int i = 0; i < sides; ++i) {
    // The corner index wraps to close the ring, but u1 does not: with 8 sides the last one spans
    // 0.875 to 1 instead of running back to 0.
    const int j = (i + 1) % sides;
    const float u0 = static_cast<float>(i) / static_cast<float>(sides);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(sides);
    // A zero radius shrinks the top ring to one point, and a quad there would contain a triangle
    // without area. The tip takes the U midway between the two base corners.
    if (topRadius <= 0) {
      const std::array<Vec3, 3> tri = {bottom[i], bottom[j], top[i]};
      const std::array<Vec2, 3> uvs = {Vec2{u0, 0}, Vec2{u1, 0}, Vec2{(u0 + u1) * 0.5f, 1}};
      AddFace(mesh, tri, color, uvs);
    } else if (bottomRadius <= 0) {
      const std::array<Vec3, 3> tri = {bottom[i], top[j], top[i]};
      const std::array<Vec2, 3> uvs = {Vec2{(u0 + u1) * 0.5f, 0}, Vec2{u1, 1}, Vec2{u0, 1}};
      AddFace(mesh, tri, color, uvs);
    } else {
      const std::array<Vec3, 4> quad = {bottom[i], bottom[j], top[j], top[i]};
      const std::array<Vec2, 4> uvs = {Vec2{u0, 0}, Vec2{u1, 0}, Vec2{u1, 1}, Vec2{u0, 1}};
      AddFace(mesh, quad, color, uvs);
    }
  }
  // Caps: growing angles wind counter-clockwise from above, so the bottom cap runs backwards.
  if (topRadius > 0) AddFace(mesh, top, color);
  if (bottomRadius > 0) {
    // Reversing in place has to wait until the sides are built, since they read the ring in its
    // original order.
    std::reverse(bottom.begin(), bottom.end());
    AddFace(mesh, bottom, color);
  }
}

void AddCylinder(MeshData& mesh, Vec3 baseCenter, float radius, float height, Color color,
                 int sides, Quat rotation) {
  AddFrustum(mesh, baseCenter, radius, radius, height, color, sides, rotation);
}

void AddCone(MeshData& mesh, Vec3 baseCenter, float radius, float height, Color color, int sides,
             Quat rotation) {
  // The zero top radius selects the triangle sides and leaves out the top cap.
  AddFrustum(mesh, baseCenter, radius, 0, height, color, sides, rotation);
}

void AddEllipsoid(MeshData& mesh, Vec3 center, Vec3 radii, Color color, int segments, int rings,
                  Quat rotation) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  auto point = [&](int ring, int segment) {
    const float polar = kPi * static_cast<float>(ring) / static_cast<float>(rings);
    // The wrap makes the last column reuse column 0's exact positions, so rounding leaves no crack
    // at the seam. The uv lambda keeps the unwrapped segment, so U still reaches 1.
    const float around = 2 * kPi * static_cast<float>(segment % segments) / static_cast<float>(segments);
    // The sine gives the ring's radius and the cosine its height: with 4 rings, ring 0 is the top
    // pole, ring 1 has both at about 0.707 and ring 2 is the equator. Scaling comes before
    // rotation, so the radii belong to the shape's own axes.
    const Vec3 unit = RingPoint(std::sin(polar), around, std::cos(polar));
    return center + rotation.Rotate(unit.Scaled(radii));
  };
  auto uv = [&](int ring, int segment) {
    return Vec2{static_cast<float>(segment) / static_cast<float>(segments),
                1.0f - static_cast<float>(ring) / static_cast<float>(rings)};
  };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // Rows run from the top pole down; "upper" is ring r, "lower" ring r + 1.
      const Vec3 lower0 = point(r + 1, s), lower1 = point(r + 1, s + 1);
      const Vec3 upper0 = point(r, s), upper1 = point(r, s + 1);
      // At a pole both corners of the row meet in one point, so the first and last rows use
      // triangles. Two rings give only these.
      if (r == 0) {
        const std::array<Vec3, 3> tri = {lower0, lower1, upper0};
        const std::array<Vec2, 3> uvs = {uv(r + 1, s), uv(r + 1, s + 1), uv(r, s)};
        AddFace(mesh, tri, color, uvs);
      } else if (r == rings - 1) {
        const std::array<Vec3, 3> tri = {lower0, upper1, upper0};
        const std::array<Vec2, 3> uvs = {uv(r + 1, s), uv(r, s + 1), uv(r, s)};
        AddFace(mesh, tri, color, uvs);
      } else {
        const std::array<Vec3, 4> quad = {lower0, lower1, upper1, upper0};
        const std::array<Vec2, 4> uvs = {uv(r + 1, s), uv(r + 1, s + 1), uv(r, s + 1), uv(r, s)};
        AddFace(mesh, quad, color, uvs);
      }
    }
  }
}

void AddSphere(MeshData& mesh, Vec3 center, float radius, Color color, int segments, int rings) {
  AddEllipsoid(mesh, center, {radius, radius, radius}, color, segments, rings);
}

void Merge(MeshData& mesh, const MeshData& part, const Mat4& transform) {
  // The columns are the images of the X, Y and Z axes. Translation is left out because it does not
  // affect normals.
  const Vec3 c0{transform.At(0, 0), transform.At(1, 0), transform.At(2, 0)};
  const Vec3 c1{transform.At(0, 1), transform.At(1, 1), transform.At(2, 1)};
  const Vec3 c2{transform.At(0, 2), transform.At(1, 2), transform.At(2, 2)};
  // Normals go through the cofactor matrix (inverse transpose up to scale), which stays right
  // under non-uniform scale; a negative determinant means the transform mirrors.
  const Vec3 k0 = Cross(c1, c2), k1 = Cross(c2, c0), k2 = Cross(c0, c1);
  // This dot product is the determinant of the 3x3 part.
  const bool mirrors = Dot(c0, k0) < 0;
  const auto first = static_cast<uint32_t>(mesh.vertices.size());
  mesh.vertices.reserve(mesh.vertices.size() + part.vertices.size());
  for (const MeshVertex& v : part.vertices) {
    Vec3 n = (k0 * v.normal.x + k1 * v.normal.y + k2 * v.normal.z).Normalized();
    // Under scale (-1,1,1) the cofactors keep normal (1,0,0) as it is, although the face now looks
    // toward -X, so the sign is flipped.
    if (mirrors) n = -n;
    mesh.vertices.push_back({transform.TransformPoint(v.position), n, v.color, v.uv});
  }
  mesh.indices.reserve(mesh.indices.size() + part.indices.size());
  // The bound is read again on every pass, so part must be a different object from mesh. An
  // incomplete triple at the end is dropped.
  for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
    const uint32_t a = part.indices[i], b = part.indices[i + 1], c = part.indices[i + 2];
    // Mirroring reverses the winding. Swapping two corners restores it, in agreement with the
    // flipped normal.
    if (mirrors) {
      mesh.indices.insert(mesh.indices.end(), {first + a, first + c, first + b});
    } else {
      mesh.indices.insert(mesh.indices.end(), {first + a, first + b, first + c});
    }
  }
}

}  // namespace qor::engine::gfx
