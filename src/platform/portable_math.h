#pragma once
// Trigonometry that gives the same float for the same argument on every CPU and C library.
// The C library's sinf, cosf, atan2f and acosf are allowed to differ in the last bit, and they do:
// each platform ships its own code, amd64 picks a variant by CPU at load time, and arm64's is
// built with fused multiply-adds. A last bit that differs in a unit's turn or in the crowd's
// sampling pattern grows, over a campaign, into another game. So whatever decides a campaign
// (rotations, the navigation library's avoidance sampling) calls these instead.
//
// They use additions, multiplications, divisions and square roots in double precision, which
// IEEE 754 rounds the same everywhere, provided the compiler does not contract a * b + c into a
// fused multiply-add: the build passes -ffp-contract=off for that (CMakeLists.txt). The result is
// the float nearest the double approximation, which is within 1e-14 of the true value: the
// correctly rounded float for all but a tiny share of arguments. Header-only, so the navigation
// library's sources can use it too (nav_library_math.h).
//
// Drawing and sound may keep using <cmath>: they decide nothing that is replayed.

#include <cmath>
#include <cstdint>
#include <limits>

namespace qor::engine {

class PortableMath {
 public:
  static float Sin(float x) {
    if (x == 0.0f) return x;  // keeps the sign of zero
    if (!std::isfinite(x)) return kNaN;
    const Reduced r = Reduce(x);
    return static_cast<float>(r.quadrant % 2 == 0 ? SinKernel(r.rest, r.quadrant) : CosKernel(r.rest, r.quadrant - 1));
  }
  static float Cos(float x) {
    if (!std::isfinite(x)) return kNaN;
    const Reduced r = Reduce(x);
    // cos(x) = sin(x + a quarter turn).
    return static_cast<float>(r.quadrant % 2 == 1 ? SinKernel(r.rest, r.quadrant + 1) : CosKernel(r.rest, r.quadrant));
  }
  static float Tan(float x) {
    if (x == 0.0f) return x;
    if (!std::isfinite(x)) return kNaN;
    const Reduced r = Reduce(x);
    const double s = SinPoly(r.rest), c = CosPoly(r.rest);
    return static_cast<float>(r.quadrant % 2 == 0 ? s / c : -c / s);
  }
  // The angle of (x, y) in (-pi, pi], with the C library's answers at zeros and infinities.
  static float Atan2(float y, float x) { return static_cast<float>(Atan2Double(y, x)); }
  // In [0, pi] for v in [-1, 1], NaN outside.
  static float Acos(float v) {
    if (!(v >= -1.0f && v <= 1.0f)) return kNaN;
    const double d = v;
    return static_cast<float>(Atan2Double(std::sqrt((1.0 - d) * (1.0 + d)), d));
  }

 private:
  static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  static constexpr double kHalfPi = 1.5707963267948966;
  static constexpr double kTwoOverPi = 0.6366197723675814;
  // A quarter turn in three parts: the first two have 25 significant bits, so their products
  // with a quadrant count below 2^27 are exact.
  static constexpr double kHalfPi1 = 0x1.921fb5p+0;
  static constexpr double kHalfPi2 = 0x1.110b46p-26;
  static constexpr double kHalfPi3 = 0x1.1a62633145c07p-54;
  // The bits of 2/pi after the binary point, for arguments too large for the split above.
  static constexpr uint32_t kTwoOverPiBits[7] = {0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0,
                                                 0xdb629599, 0x3c439041, 0xfe5163ab};

  // x = quadrant * pi/2 + rest, |rest| <= pi/4 (a hair more near the boundaries).
  struct Reduced {
    double rest;
    int quadrant;  // 0..3
  };

  static Reduced Reduce(float x) {
    if (std::fabs(x) < 0x1p27f) {
      const double d = x;
      const double k = std::floor(d * kTwoOverPi + 0.5);
      const double rest = ((d - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
      return {rest, static_cast<int>(static_cast<int64_t>(k) & 3)};
    }
    return ReduceLarge(x);
  }

  // |x| >= 2^27: x = m * 2^e with a 24-bit integer m and e >= 4. Bits of 2/pi worth 4 or more
  // once multiplied by x only add whole turns, so 96 bits from there on give x * 2/pi modulo 4
  // with 94 bits after the point (integer arithmetic: exact on every CPU).
  static Reduced ReduceLarge(float x) {
    int exponent = 0;
    const float mantissa = std::frexp(std::fabs(x), &exponent);  // |x| = mantissa * 2^exponent
    const auto m = static_cast<uint64_t>(std::ldexp(mantissa, 24));
    const int e = exponent - 24;
    const int start = e - 2;  // index (from 0) of the first bit of 2/pi that matters
    const int word = start / 32, shift = start % 32;
    unsigned __int128 window = 0;
    for (int i = 0; i < 4; ++i) window = (window << 32) | kTwoOverPiBits[word + i];
    const unsigned __int128 bits96 = (window >> (32 - shift)) & ((static_cast<unsigned __int128>(1) << 96) - 1);
    const unsigned __int128 product = bits96 * m;  // (x * 2/pi mod 4) * 2^94
    int quadrant = static_cast<int>(product >> 94) & 3;
    double fraction = static_cast<double>(static_cast<uint64_t>(product >> 41) & ((uint64_t{1} << 53) - 1)) * 0x1p-53;
    if (fraction >= 0.5) {
      fraction -= 1.0;
      quadrant = (quadrant + 1) & 3;
    }
    double rest = fraction * kHalfPi;
    if (x < 0) {
      rest = -rest;
      quadrant = (4 - quadrant) & 3;
    }
    return {rest, quadrant};
  }

  // Taylor series to r^13 and r^14: at |r| <= pi/4 the first term left out is below 3e-14.
  static double SinPoly(double r) {
    const double z = r * r;
    return r + r * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 +
               z * (-1.0 / 39916800 + z * (1.0 / 6227020800.0))))));
  }
  static double CosPoly(double r) {
    const double z = r * r;
    return 1.0 + z * (-1.0 / 2 + z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 +
                 z * (-1.0 / 3628800 + z * (1.0 / 479001600.0 + z * (-1.0 / 87178291200.0)))))));
  }
  // sin of quadrant * pi/2 + r for an even quadrant, cos of it for an even one too.
  static double SinKernel(double r, int evenQuadrant) { return (evenQuadrant & 2) ? -SinPoly(r) : SinPoly(r); }
  static double CosKernel(double r, int evenQuadrant) { return (evenQuadrant & 2) ? -CosPoly(r) : CosPoly(r); }

  // atan(t) for 0 <= t <= 1: three halvings of the angle, atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))),
  // bring t below 0.1, where the series to t^17 leaves out less than 1e-19.
  static double AtanUnit(double t) {
    for (int i = 0; i < 3; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double z = t * t;
    const double series = t - t * z * (1.0 / 3 - z * (1.0 / 5 - z * (1.0 / 7 - z * (1.0 / 9 - z * (1.0 / 11 -
                          z * (1.0 / 13 - z * (1.0 / 15 - z * (1.0 / 17))))))));
    return 8.0 * series;
  }

  static double Atan2Double(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    const double pi = 2.0 * kHalfPi;
    const bool negativeY = std::signbit(y);
    double angle;
    if (y == 0.0) {
      angle = std::signbit(x) ? pi : 0.0;
    } else if (std::isinf(x) && std::isinf(y)) {
      angle = x > 0 ? pi / 4 : 3 * pi / 4;
    } else if (std::isinf(x)) {
      angle = x > 0 ? 0.0 : pi;
    } else if (x == 0.0 || std::isinf(y)) {
      angle = kHalfPi;
    } else {
      const double ax = std::fabs(x), ay = std::fabs(y);
      angle = ay <= ax ? AtanUnit(ay / ax) : kHalfPi - AtanUnit(ax / ay);
      if (x < 0) angle = pi - angle;
    }
    return negativeY ? -angle : angle;
  }
};

}  // namespace qor::engine
