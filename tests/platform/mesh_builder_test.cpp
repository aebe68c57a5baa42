/*
 * Checks the geometry that the Add functions and Merge append to a MeshData. ExpectFacesOutward is
 * the shared core: it walks the index list triangle by triangle and compares winding, stored
 * normals and an interior point. The shape and merge tables feed it, while separate tests cover
 * unshared vertices and box extents.
 */
#include "platform/mesh_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qor::engine::gfx {
namespace {

const Color kRed = Color::Rgb(255, 0, 0);

Vec3 Corner(const MeshData& m, size_t triangle, int k) {
  return m.vertices[m.indices[triangle * 3 + k]].position;
}

// Every triangle must wind counter-clockwise around its own vertex normal (or back-face
// culling eats it), have a unit normal along its face, and, for a closed convex shape, face away from `inside`.
void ExpectFacesOutward(const MeshData& m, Vec3 inside, bool closed, const std::string& what) {
  // Both checks come first because the loop below indexes vertices without looking. A failed
  // ASSERT leaves only this helper, so the caller goes on to its next case.
  ASSERT_EQ(m.indices.size() % 3, 0u) << what;
  for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << what;
  for (size_t t = 0; t < m.TriangleCount(); ++t) {
    const Vec3 a = Corner(m, t, 0), b = Corner(m, t, 1), c = Corner(m, t, 2);
    const Vec3 winding = Cross(b - a, c - a);
    for (int k = 0; k < 3; ++k) {
      const Vec3 n = m.vertices[m.indices[t * 3 + k]].normal;
      EXPECT_NEAR(n.Length(), 1.0f, 1e-4f) << what << " triangle " << t;
      // Faces are flat, so the normal is the winding's own direction, not just on its side.
      EXPECT_GT(Dot(winding.Normalized(), n), 0.999f) << what << " triangle " << t << " normal off its face";
      if (closed) {
        const Vec3 centroid = (a + b + c) / 3.0f;
        // In a convex shape the way from an interior point to a face's centre has a positive part
        // along the outward normal, so zero or less means the face is turned inward.
        EXPECT_GT(Dot(centroid - inside, n), 0) << what << " triangle " << t << " faces inward";
      }
    }
  }
}

struct ShapeCase {
  const char* name;
  std::function<void(MeshData&)> build;
  size_t triangles;
  Vec3 inside;
  bool closed;
};

TEST(MeshBuilder, ShapesHaveExpectedFacesAllWindingOutward) {
  const Quat tilt = Quat::EulerDegrees(30, 45, 10);
  // The counts follow from the sides: n sides give 2n side triangles, or n where one end is a
  // point, and each cap is a fan of n - 2. The sphere with 8 and 5 has 8 at each pole and three
  // bands of 16 between. One side is raised to three, giving 3 * 2 + 2 * 1. The quad is no solid,
  // but a point below it makes the check demand that it faces up.
  const ShapeCase cases[] = {
      {"box", [](MeshData& m) { AddBox(m, {1, 2, 3}, {2, 1, 0.5f}, kRed); }, 12, {1, 2, 3}, true},
      {"turned box", [&](MeshData& m) { AddBox(m, {0, 1, 0}, {1, 2, 3}, kRed, tilt); }, 12, {0, 1, 0}, true},
      {"quad", [](MeshData& m) { AddQuad(m, {0, 0, 0}, {4, 2}, kRed); }, 2, {0, -1, 0}, true},
      {"cylinder", [](MeshData& m) { AddCylinder(m, {0, 0, 0}, 1, 2, kRed, 8); }, 8 * 2 + 2 * 6, {0, 1, 0}, true},
      {"cone", [](MeshData& m) { AddCone(m, {0, 0, 0}, 1, 2, kRed, 8); }, 8 + 6, {0, 0.5f, 0}, true},
      {"frustum", [](MeshData& m) { AddFrustum(m, {0, 0, 0}, 1, 0.5f, 1, kRed, 5); }, 5 * 2 + 2 * 3, {0, 0.5f, 0}, true},
      {"point-down cone", [](MeshData& m) { AddFrustum(m, {0, 0, 0}, 0, 1, 2, kRed, 6); }, 6 + 4, {0, 1.5f, 0}, true},
      {"turned cylinder", [&](MeshData& m) { AddCylinder(m, {0, 0, 0}, 1, 2, kRed, 6, tilt); }, 6 * 2 + 2 * 4,
       tilt.Rotate({0, 1, 0}), true},
      {"sphere", [](MeshData& m) { AddSphere(m, {0, 0, 0}, 1, kRed, 8, 5); }, 8 + 8 + 3 * 8 * 2, {0, 0, 0}, true},
      {"ellipsoid", [&](MeshData& m) { AddEllipsoid(m, {1, 1, 1}, {2, 0.5f, 1}, kRed, 6, 4, tilt); },
       6 + 6 + 2 * 6 * 2, {1, 1, 1}, true},
      {"too few sides", [](MeshData& m) { AddCylinder(m, {0, 0, 0}, 1, 1, kRed, 1); }, 3 * 2 + 2 * 1, {0, 0.5f, 0}, true},
  };
  for (const ShapeCase& c : cases) {
    MeshData m;
    c.build(m);
    EXPECT_EQ(m.TriangleCount(), c.triangles) << c.name;
    ExpectFacesOutward(m, c.inside, c.closed, c.name);
  }
}

TEST(MeshBuilder, FacesAreFlatSoNoVertexIsShared) {
  MeshData m;
  AddSphere(m, {0, 0, 0}, 1, kRed, 6, 4);
  // Shared vertices would average normals and smooth the look.
  for (size_t t = 0; t < m.TriangleCount(); ++t) {
    const Vec3 n0 = m.vertices[m.indices[t * 3]].normal;
    EXPECT_EQ(n0, m.vertices[m.indices[t * 3 + 1]].normal);
    EXPECT_EQ(n0, m.vertices[m.indices[t * 3 + 2]].normal);
  }
}

TEST(MeshBuilder, BoxSpansItsSizeAroundItsCentre) {
  MeshData m;
  // Centre 1, 2, 3 with half sizes 1, 2, 3 puts the corners at 0, 0, 0 and 2, 4, 6.
  AddBox(m, {1, 2, 3}, {2, 4, 6}, kRed);
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const MeshVertex& v : m.vertices) {
    lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
    hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    EXPECT_EQ(v.color, kRed);
  }
  EXPECT_EQ(lo, (Vec3{0, 0, 0}));
  EXPECT_EQ(hi, (Vec3{2, 4, 6}));
}

struct MergeCase {
  const char* name;
  Mat4 transform;
};

TEST(MeshBuilder, MergeKeepsFacesOutwardUnderAnyTransform) {
  // A single negative scale reverses the winding, so the merged triangles need their order
  // flipped; two negative scales cancel out. Stretching after a turn pulls slanted faces unevenly,
  // and normals transformed like positions would no longer stand upright on them.
  const MergeCase cases[] = {
      {"moved and turned", Mat4::Trs({5, 0, 0}, Quat::EulerDegrees(0, 90, 20), {1, 1, 1})},
      {"stretched after a turn", Mat4::Trs({0, 0, 0}, Quat{}, {3, 1, 0.5f}) *
                                     Mat4::Trs({}, Quat::EulerDegrees(0, 45, 30), {1, 1, 1})},
      {"mirrored", Mat4::Trs({2, 0, 0}, Quat{}, {-1, 1, 1})},
      {"mirrored twice", Mat4::Trs({0, 0, 0}, Quat{}, {-1, -2, 1})},
  };
  for (const MergeCase& c : cases) {
    MeshData part;
    AddBox(part, {0, 0, 0}, {1, 1, 1}, kRed);
    MeshData m;
    AddQuad(m, {0, -5, 0}, {1, 1}, kRed);  // something already there: indices must shift
    const size_t before = m.indices.size();
    Merge(m, part, c.transform);
    EXPECT_EQ(m.TriangleCount(), 2u + 12u) << c.name;
    MeshData merged;
    // All vertices are kept, since the merged indices count from the start of m. Only the part's
    // indices are taken, because the quad does not belong to the convex box.
    merged.vertices = m.vertices;
    merged.indices.assign(m.indices.begin() + static_cast<ptrdiff_t>(before), m.indices.end());
    ExpectFacesOutward(merged, c.transform.TransformPoint({0, 0, 0}), true, c.name);
  }
}

}  // namespace
}  // namespace qor::engine::gfx
