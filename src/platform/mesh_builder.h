#pragma once
// Procedural low-poly shapes appended to a MeshData. Every face gets its own vertices and its own
// normal, so lighting comes out flat-shaded, the look of the game's models. Shapes are placed by
// an anchor (a box's centre, a cylinder's base centre) and turned about that anchor.

#include <span>

#include "platform/math.h"
#include "platform/mesh_data.h"

namespace qor::engine::gfx {

// A convex planar polygon, corners counter-clockwise seen from its front. `uvs`, when given, has
// one entry per corner; otherwise the corners get the corners of the unit square in turn.
void AddFace(MeshData& mesh, std::span<const Vec3> corners, Color color,
             std::span<const Vec2> uvs = {});

// Axis-aligned box of `size` (full extents, metres), turned by `rotation` about its centre.
void AddBox(MeshData& mesh, Vec3 center, Vec3 size, Color color, Quat rotation = {});

// Flat rectangle facing +Y (size.x along X, size.y along Z), one-sided.
void AddQuad(MeshData& mesh, Vec3 center, Vec2 size, Color color, Quat rotation = {});

// Tapered cylinder standing on `baseCenter` along +Y, with `sides` faces around (at least 3).
// A zero radius ends in a point; non-zero ends get a cap.
void AddFrustum(MeshData& mesh, Vec3 baseCenter, float bottomRadius, float topRadius, float height,
                Color color, int sides = 8, Quat rotation = {});
void AddCylinder(MeshData& mesh, Vec3 baseCenter, float radius, float height, Color color,
                 int sides = 8, Quat rotation = {});
void AddCone(MeshData& mesh, Vec3 baseCenter, float radius, float height, Color color,
             int sides = 8, Quat rotation = {});

// Latitude-longitude ellipsoid: `segments` around (at least 3), `rings` from pole to pole (at
// least 2). Low counts give the faceted look: 8 x 5 is 64 faces.
void AddEllipsoid(MeshData& mesh, Vec3 center, Vec3 radii, Color color, int segments = 8,
                  int rings = 5, Quat rotation = {});
void AddSphere(MeshData& mesh, Vec3 center, float radius, Color color, int segments = 8,
               int rings = 5);

// Appends `part` moved by `transform`. A mirroring transform keeps the faces outward.
void Merge(MeshData& mesh, const MeshData& part, const Mat4& transform);

}  // namespace qor::engine::gfx
