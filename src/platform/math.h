#pragma once
// Small value types for positions, rotations and colours. Conventions: Y is up, +Z is forward
// (depth), angles in degrees unless a name says radians. Euler rotations apply Z, then X, then Y,
// all about fixed world axes. Their trigonometry is PortableMath's: the same bits on every CPU.

#include <algorithm>
#include <cmath>

#include "platform/portable_math.h"

namespace qor::engine {

inline constexpr float kPi = 3.14159265358979323846f;
// A full turn in double precision, for the phases of sounds and pulses.
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3 Scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(SqrLength()); }
  Vec3 Normalized() const {
    const float len = Length();
    return len > 1e-12f ? *this / len : Vec3{};
  }
};

constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

struct Color {
  float r = 1, g = 1, b = 1, a = 1;  // each 0..1
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color Rgb(int r8, int g8, int b8, float alpha = 1.0f) {
    return {r8 / 255.0f, g8 / 255.0f, b8 / 255.0f, alpha};
  }
};
// The colour with its opacity scaled by `alpha` (0..1), as a fade draws it.
constexpr Color Faded(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr bool operator==(const Quat&) const = default;

  static Quat AxisAngleRadians(Vec3 axis, float radians) {
    const Vec3 n = axis.Normalized();
    const float s = PortableMath::Sin(radians * 0.5f);
    return {n.x * s, n.y * s, n.z * s, PortableMath::Cos(radians * 0.5f)};
  }
  // Z first, then X, then Y, about fixed world axes.
  static Quat EulerDegrees(float xDeg, float yDeg, float zDeg) {
    return EulerRadians(xDeg * kDegToRad, yDeg * kDegToRad, zDeg * kDegToRad);
  }
  static Quat EulerRadians(float x, float y, float z);
  // Rotation whose forward (+Z) points along `forward`, with `up` as the up hint.
  static Quat LookRotation(Vec3 forward, Vec3 up = {0, 1, 0});

  Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vec3 Rotate(Vec3 v) const {
    const Vec3 u{x, y, z};
    const Vec3 t = Cross(u, v) * 2.0f;
    return v + t * w + Cross(u, t);
  }
  Quat Conjugate() const { return {-x, -y, -z, w}; }
  Quat Normalized() const {
    const float len = std::sqrt(x * x + y * y + z * z + w * w);
    return len > 1e-12f ? Quat{x / len, y / len, z / len, w / len} : Quat{};
  }
  // Angle between two rotations, in degrees.
  static float AngleDegrees(Quat a, Quat b) {
    const float d = std::min(1.0f, std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w));
    return 2.0f * PortableMath::Acos(d) * kRadToDeg;
  }
};

inline Quat Quat::EulerRadians(float x, float y, float z) {
  const Quat qx = AxisAngleRadians({1, 0, 0}, x);
  const Quat qy = AxisAngleRadians({0, 1, 0}, y);
  const Quat qz = AxisAngleRadians({0, 0, 1}, z);
  return qy * qx * qz;  // applied right to left: z, then x, then y
}

inline Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  const Vec3 f = forward.Normalized();
  if (f.SqrLength() == 0) return {};
  Vec3 r = Cross(up, f);
  if (r.SqrLength() < 1e-12f) r = Cross(Vec3{1, 0, 0}, f);  // looking straight up or down
  r = r.Normalized();
  const Vec3 u = Cross(f, r);
  // Rotation matrix with columns r, u, f, converted to a quaternion.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

// Column-major 4x4 matrix, as GL expects: m[column * 4 + row].
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& At(int row, int col) { return m[col * 4 + row]; }
  float At(int row, int col) const { return m[col * 4 + row]; }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += At(rr, k) * o.At(k, c);
        r.At(rr, c) = s;
      }
    return r;
  }
  Vec3 TransformPoint(Vec3 p) const {
    return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
            At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
            At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
  }
  static Mat4 Trs(Vec3 t, Quat q, Vec3 s) {
    const Vec3 ax = q.Rotate({s.x, 0, 0}), ay = q.Rotate({0, s.y, 0}), az = q.Rotate({0, 0, s.z});
    Mat4 r;
    r.At(0, 0) = ax.x; r.At(1, 0) = ax.y; r.At(2, 0) = ax.z;
    r.At(0, 1) = ay.x; r.At(1, 1) = ay.y; r.At(2, 1) = ay.z;
    r.At(0, 2) = az.x; r.At(1, 2) = az.y; r.At(2, 2) = az.z;
    r.At(0, 3) = t.x; r.At(1, 3) = t.y; r.At(2, 3) = t.z;
    return r;
  }
  // Right-handed view looking along the camera's +Z (our forward), GL clip space.
  static Mat4 Perspective(float fovYRadians, float aspect, float nearZ, float farZ) {
    const float f = 1.0f / PortableMath::Tan(fovYRadians * 0.5f);
    Mat4 r;
    for (float& v : r.m) v = 0;
    r.At(0, 0) = f / aspect;
    r.At(1, 1) = f;
    r.At(2, 2) = (farZ + nearZ) / (nearZ - farZ);
    r.At(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
    r.At(3, 2) = -1;
    return r;
  }
  // View matrix of a camera at `eye` with rotation `q` (camera looks along its +Z).
  static Mat4 View(Vec3 eye, Quat q) {
    // Camera space: x right, y up, looking down -Z. Our forward is +Z, so flip X and Z.
    const Quat inv = q.Conjugate();
    const Mat4 rot = Trs({}, inv, {1, 1, 1});
    Mat4 flip;
    flip.At(0, 0) = -1;
    flip.At(2, 2) = -1;
    Mat4 tr;
    tr.At(0, 3) = -eye.x; tr.At(1, 3) = -eye.y; tr.At(2, 3) = -eye.z;
    return flip * rot * tr;
  }
};

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace qor::engine
