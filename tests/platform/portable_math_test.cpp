// The portable trigonometry: close to the true values over the whole float range, the C
// library's answers at the special values, and the same bits on every CPU the tests run on.
#include "platform/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace qor::engine {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A float's bits (std::bit_cast is missing from the web build's C++ library).
uint32_t BitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// How many floats lie between a and b (0: the same float).
int64_t UlpsApart(float a, float b) {
  auto ordered = [](float f) {
    const auto bits = static_cast<int64_t>(static_cast<int32_t>(BitsOf(f)));
    return bits < 0 ? std::numeric_limits<int32_t>::min() - bits : bits;
  };
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

// Arguments that probe the reductions: small, near multiples of a quarter turn, the switch to the
// large-argument reduction at 2^27, and the largest floats (whose remainders are known to be hard).
std::vector<float> Arguments() {
  std::vector<float> args = {0.5f, -0.5f, 1e-20f, -1e-30f, 1e-5f, 0.785398f, 1.5707963f, -1.5707964f, 3.1415927f,
                             -3.1415927f, 4.712389f, 6.2831855f, 100.0f, -1000.5f, 12345.678f, 1e6f, 0x1p27f,
                             std::nextafter(0x1p27f, 0.0f), -0x1p27f, 3e9f, 1e20f, -1e30f, 1.7e38f,
                             std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::denorm_min()};
  // A sweep over every exponent, both signs.
  for (float f = 1e-6f; f < 1e38f; f *= 1.37f) {
    args.push_back(f);
    args.push_back(-f * 1.0001f);
  }
  // Dense in the range the game turns through.
  for (int i = -20000; i <= 20000; ++i) args.push_back(static_cast<float>(i) * 0.000785f);
  return args;
}

struct Function {
  const char* name;
  std::function<float(float)> portable;
  std::function<double(double)> reference;  // the C library in double: far more exact than a float
};

TEST(PortableMath, WithinOneFloatOfTheTrueValueOverTheWholeRange) {
  const std::vector<Function> functions = {
      {"sin", PortableMath::Sin, [](double x) { return std::sin(x); }},
      {"cos", PortableMath::Cos, [](double x) { return std::cos(x); }},
      {"tan", PortableMath::Tan, [](double x) { return std::tan(x); }},
      {"acos", [](float v) { return PortableMath::Acos(std::fmod(v, 1.0f)); },
       [](double v) { return std::acos(std::fmod(v, 1.0)); }},
      {"atan2(y, 1)", [](float y) { return PortableMath::Atan2(y, 1.0f); }, [](double y) { return std::atan2(y, 1.0); }},
      {"atan2(1, x)", [](float x) { return PortableMath::Atan2(1.0f, x); }, [](double x) { return std::atan2(1.0, x); }},
      {"atan2(-3, x)", [](float x) { return PortableMath::Atan2(-3.0f, x); }, [](double x) { return std::atan2(-3.0, x); }},
  };
  const std::vector<float> args = Arguments();
  for (const Function& f : functions) {
    int64_t notNearest = 0;
    for (float x : args) {
      const float nearest = static_cast<float>(f.reference(x));
      const int64_t apart = UlpsApart(f.portable(x), nearest);
      EXPECT_LE(apart, 1) << f.name << "(" << x << ")";
      notNearest += apart != 0;
    }
    // Off by one only where the true value lies a hair from halfway between two floats: none of
    // several million arguments tried when this was written (the C library's sinf misses the
    // nearest float for one argument in seventy between -10 and 10).
    EXPECT_LE(notNearest * 100000, static_cast<int64_t>(args.size())) << f.name << ": " << notNearest << " of " << args.size();
  }
}

TEST(PortableMath, SpecialValuesAnswerAsTheCLibraryDoes) {
  for (float x : {kInf, -kInf, kNaN}) {
    EXPECT_TRUE(std::isnan(PortableMath::Sin(x))) << x;
    EXPECT_TRUE(std::isnan(PortableMath::Cos(x))) << x;
    EXPECT_TRUE(std::isnan(PortableMath::Tan(x))) << x;
  }
  for (float v : {1.0001f, -1.5f, kInf, kNaN}) EXPECT_TRUE(std::isnan(PortableMath::Acos(v))) << v;
  EXPECT_TRUE(std::signbit(PortableMath::Sin(-0.0f)));
  EXPECT_TRUE(std::signbit(PortableMath::Tan(-0.0f)));
  EXPECT_EQ(PortableMath::Cos(-0.0f), 1.0f);
  EXPECT_EQ(PortableMath::Acos(1.0f), 0.0f);
  EXPECT_EQ(PortableMath::Acos(-1.0f), static_cast<float>(M_PI));
  EXPECT_EQ(PortableMath::Acos(0.0f), static_cast<float>(M_PI / 2));

  // Every pairing of signed zeros, infinities and finite values, against the C library's atan2,
  // whose answers for these the C standard fixes.
  const float values[] = {0.0f, -0.0f, 2.5f, -2.5f, kInf, -kInf};
  for (float y : values)
    for (float x : values) {
      const float expected = std::atan2(y, x);
      const float got = PortableMath::Atan2(y, x);
      EXPECT_EQ(got, expected) << "atan2(" << y << ", " << x << ")";
      EXPECT_EQ(std::signbit(got), std::signbit(expected)) << "atan2(" << y << ", " << x << ")";
    }
  EXPECT_TRUE(std::isnan(PortableMath::Atan2(kNaN, 1.0f)));
  EXPECT_TRUE(std::isnan(PortableMath::Atan2(1.0f, kNaN)));
}

TEST(PortableMath, TheSameBitsOnEveryCpu) {
  // A digest of every result over the arguments above. It was recorded on amd64 and the test
  // runs on arm64 too (scripts/arm64.sh): a CPU, compiler or flag that rounds one of them
  // differently changes it. A deliberate change to the functions records a new digest.
  uint64_t digest = 14695981039346656037ull;  // FNV-1a over the results' bits
  auto mix = [&digest](float f) {
    digest ^= BitsOf(f);
    digest *= 1099511628211ull;
  };
  for (float x : Arguments()) {
    mix(PortableMath::Sin(x));
    mix(PortableMath::Cos(x));
    mix(PortableMath::Tan(x));
    mix(PortableMath::Acos(std::fmod(x, 1.0f)));
    mix(PortableMath::Atan2(x, 0.75f));
    mix(PortableMath::Atan2(-1.25f, x));
  }
  EXPECT_EQ(digest, 11958287702634942163ull) << std::to_string(digest);
}

}  // namespace
}  // namespace qor::engine
