/*
 * Draws short-lived battle effects over one frame: coins that burst in the field and then fly to
 * the counter, dust puffs on hits, and the rising worth labels. Begin stores the frame's
 * projection, counter and time and empties the burst list, AddCoins refills it, and End reads it,
 * so the calls must come in that order each frame. No coin has stored state: its place follows
 * from its index and the burst's age. A coin passes from 3D mesh to canvas icon at its lift time,
 * and its share of the worth is held off the counter's label until it lands.
 */
#include "app/battle_effects.h"

#include <algorithm>
#include <cmath>

#include "content/content_names.h"
#include "platform/ui.h"

namespace Qor::App {

namespace engine = qor::engine;
namespace gfx = qor::engine::gfx;
using engine::Color;
using engine::Mat4;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using Times = CoinFlightTimes;

namespace {

constexpr float kGravity = 14.0f;  // metres per second squared, a little strong so coins pop
constexpr float kFlightStartPx = 30, kFlightEndPx = 20;  // a flying coin's size, canvas px
constexpr float kFlightSwing = 70;                        // px the path bows out sideways
constexpr float kCounterPulse = 0.18f;                    // the counter grows by this at a landing
constexpr float kWorthRise = 1.2f, kWorthLift = 2.1f;     // metres: how far "+5" rises, from where
constexpr float kWorthPx = 30;
const Color kWorthColour = Color::Rgb(255, 214, 80);
// A hit's puff: a ring of soft dust spreading out from the body and thinning away.
constexpr double kPuffSeconds = 0.3;
constexpr double kFlashSeconds = 0.15;  // the flash fades as the hit look does
constexpr float kFlashMost = 0.55f;
constexpr int kPuffDots = 5;
constexpr float kPuffLift = 1.0f, kPuffSpread = 0.45f, kPuffDot = 0.22f;  // metres
const Color kPuffColour = Color::Rgb(244, 238, 226, 0.75f);

// Repeatable scatter from 0 to 1: the same index gives the same value every frame, so a coin keeps
// its path without anything being stored.
float Hash01(int i) {
  const float s = std::sin(static_cast<float>(i) * 12.9898f) * 43758.5453f;
  return s - std::floor(s);
}

// Expects u from 0 to 1; the ease starts and ends with zero slope.
float Smooth(float u) { return u * u * (3 - 2 * u); }

}  // namespace

// The counter may be null, which turns off the flights. The pointer is kept, so the object must
// live until End has run.
void BattleEffects::Begin(const CanvasProjection& projection, const engine::GameObject* counter, double now) {
  projection_ = projection;
  counter_ = counter;
  now_ = now;
  bursts_.clear();
}

bool BattleEffects::CounterCentre(Vec2& at) const {
  if (!counter_) return false;
  const Vec3 p = counter_->GetTransform().Position();
  at = {p.x, p.y};
  return true;
}

// Each coin gets its own slice of the circle, shifted by up to 0.6 of a slice. With the slowest
// rise, 5.5 m/s, it peaks after 5.5 / 14 = 0.39 s at about 1.9 m. The floor of 0.1 m stops the
// fall, but the coin goes on sliding outward.
Vec3 BattleEffects::CoinInField(const Burst& burst, int i, float seconds) const {
  const float angle = (static_cast<float>(i) + Hash01(i) * 0.6f) * 2 * engine::kPi / Times::kCoinsPerBurst;
  const float speed = 1.6f + 1.2f * Hash01(i + 17);
  const float rise = 5.5f + 2.0f * Hash01(i + 31);
  const float height = std::max(0.1f, 0.8f + rise * seconds - 0.5f * kGravity * seconds * seconds);
  return burst.origin + Vec3{std::cos(angle) * speed * seconds, height, std::sin(angle) * speed * seconds};
}

void BattleEffects::AddCoins(const engine::ParticleEffect& effect, Vec3 origin, gfx::MeshHandle coin, gfx::RenderFrame& frame,
                             std::vector<const engine::MeshRenderer*>& sources) {
  Burst burst{origin, effect.startedAt < 0 ? -1.0f : static_cast<float>(now_ - effect.startedAt), effect.worth};
  // A burst not yet playing (the kill's own frame) still owes its coins to the counter.
  if (counter_) bursts_.push_back(burst);
  // This return skips only the field meshes; a burst recorded above still flies and counts in End.
  // Past this line the duration is above zero, so the division below is sound.
  if (burst.seconds < 0 || burst.seconds >= effect.duration || coin.IsNone()) return;
  // The shrink below starts at 0.7: t = 0.85 gives 1 - 0.15 / 0.3 = 0.5.
  const float t = burst.seconds / effect.duration;
  // Without a counter to fly to, the coins shrink away where they are.
  const float shrink = counter_ || t < 0.7f ? 1.0f : 1.0f - (t - 0.7f) / 0.3f;
  for (int i = 0; i < Times::kCoinsPerBurst; ++i) {
    // End draws the coin from this same moment and from this same point, so it is neither doubled
    // nor missing at the handover.
    if (counter_ && burst.seconds >= Times::LiftAt(i)) continue;
    const float s = 0.9f * shrink;
    frame.meshes.push_back({coin, Mat4::Trs(CoinInField(burst, i, burst.seconds),
                                            Quat::EulerDegrees(0, burst.seconds * 540.0f + static_cast<float>(i) * 45.0f, 0), {s, s, s})});
    // One entry per mesh keeps the two lists in step; a coin has no renderer behind it.
    sources.push_back(nullptr);
  }
}

// Returns the flash strength, 0.55 at the hit and 0 from 0.15 s on, while the puff lasts 0.3 s. A
// negative hitTime means no hit. The flash is returned even when the body cannot be projected.
float BattleEffects::AddHit(Vec3 feet, double hitTime, std::vector<gfx::UiItem>& worldUi) {
  if (hitTime < 0) return 0;
  const double since = now_ - hitTime;
  if (since < 0 || since >= kPuffSeconds) return 0;
  const float p = static_cast<float>(since / kPuffSeconds);
  const Vec3 centre = feet + Vec3{0, kPuffLift, 0};
  Vec2 at, above;
  // The second point, one metre higher, gives the pixels per metre at this depth, so the puff
  // scales with the view.
  if (projection_.ToCanvas(centre, at) && projection_.ToCanvas(centre + Vec3{0, 1, 0}, above)) {
    const float pxPerMetre = std::abs(at.y - above.y);
    const float spread = kPuffSpread * (0.4f + 0.6f * Smooth(p)) * pxPerMetre;
    const float dot = kPuffDot * (1 - 0.5f * p) * pxPerMetre;
    const Color colour{kPuffColour.r, kPuffColour.g, kPuffColour.b, kPuffColour.a * (1 - p)};
    for (int i = 0; i < kPuffDots; ++i) {
      const float angle = (static_cast<float>(i) + 0.5f * Hash01(i + 7)) * 2 * engine::kPi / kPuffDots;
      const Vec2 c = at + Vec2{std::cos(angle), std::sin(angle) * 0.6f} * spread;
      worldUi.push_back(gfx::UiRect{c - Vec2{dot, dot}, {2 * dot, 2 * dot}, colour, 1, dot});
    }
  }
  return since < kFlashSeconds ? kFlashMost * static_cast<float>(1 - since / kFlashSeconds) : 0;
}

// Each coin carries an equal share of its burst's worth until it lands. The sum is rounded up, so
// 2.5 still in flight holds back 3; the small subtraction keeps float error from lifting a whole
// number to the next.
int BattleEffects::PendingCoins() const {
  float pending = 0;
  for (const Burst& burst : bursts_) {
    int flying = 0;
    for (int i = 0; i < Times::kCoinsPerBurst; ++i) flying += burst.seconds < Times::LandAt(i);
    pending += static_cast<float>(burst.worth) * static_cast<float>(flying) / Times::kCoinsPerBurst;
  }
  return static_cast<int>(std::ceil(pending - 1e-3f));
}

// The counter's items are given as indices because the pushes below may move the vector's storage.
void BattleEffects::End(std::vector<gfx::UiItem>& screenUi, size_t counterBegin, size_t counterEnd) {
  Vec2 target;
  if (!CounterCentre(target)) return;
  const gfx::TextureHandle coinIcon = ui_.Icon(Content::Icons::kCoin);
  float pulse = 0;
  for (const Burst& burst : bursts_) {
    for (int i = 0; i < Times::kCoinsPerBurst; ++i) {
      const float lift = Times::LiftAt(i), land = Times::LandAt(i);
      if (burst.seconds >= land) {
        const float since = burst.seconds - land;
        // Half a sine wave, up and back down. Taking the maximum keeps landings close together
        // from adding up to a larger pulse.
        if (since < Times::kPulseSeconds) pulse = std::max(pulse, std::sin(engine::kPi * since / Times::kPulseSeconds));
        continue;
      }
      if (burst.seconds < lift) continue;
      Vec2 from;
      // The start is taken at the lift time, not now, so it stays put during the flight.
      if (!projection_.ToCanvas(CoinInField(burst, i, lift), from)) continue;
      // A bowed path, slow off the burst and quick into the counter.
      const float u = (burst.seconds - lift) / (land - lift);
      // Halfway through the time e is only 0.25, and the size is 30 - 10 * 0.25 = 27.5 px.
      const float e = u * u;
      const Vec2 mid = (from + target) * 0.5f;
      const Vec2 way = target - from;
      // The minimum of 1 avoids dividing by zero when a coin starts on the counter.
      const float length = std::max(1.0f, std::sqrt(way.x * way.x + way.y * way.y));
      // Perpendicular to the way, with even and odd coins on opposite sides. It shifts the curve's
      // control point by 70 px, so the path itself strays at most 35 px from the straight line.
      const Vec2 side = Vec2{-way.y, way.x} * ((i % 2 == 0 ? 1.0f : -1.0f) * kFlightSwing / length);
      const Vec2 bend = mid + side;
      const Vec2 at = from * ((1 - e) * (1 - e)) + bend * (2 * (1 - e) * e) + target * (e * e);
      const float size = kFlightStartPx + (kFlightEndPx - kFlightStartPx) * e;
      screenUi.push_back(gfx::UiRect{at - Vec2{size, size} * 0.5f, {size, size}, Color{1, 1, 1, 1}, 1, 0, coinIcon});
    }
  }
  for (const Burst& burst : bursts_) {
    if (burst.worth <= 0 || burst.seconds < 0 || burst.seconds >= Times::kWorthSeconds) continue;
    const float u = burst.seconds / Times::kWorthSeconds;
    Vec2 at;
    if (!projection_.ToCanvas(burst.origin + Vec3{0, kWorthLift + kWorthRise * Smooth(u), 0}, at)) continue;
    const float alpha = u < 0.6f ? 1.0f : 1 - (u - 0.6f) / 0.4f;
    const float height = kWorthPx * (u < 0.12f ? 0.6f + 0.4f * u / 0.12f : 1.0f);
    // The box is four heights wide and starts two to the left, which keeps the label centred on
    // its point as it pops from 60% to full size.
    gfx::UiText worth{"+" + std::to_string(burst.worth), at - Vec2{height * 2, height * 0.5f}, height,
                      Color{kWorthColour.r, kWorthColour.g, kWorthColour.b, alpha}, gfx::TextAlign::Center, {height * 4, height}};
    worth.outline = height * 0.08f;
    // The outline has its own alpha and must fade along with the fill.
    worth.outlineColor.a *= alpha;
    screenUi.push_back(std::move(worth));
  }
  // The counter's label already holds the balance; it is drawn short of the coins still flying.
  const int pending = PendingCoins();
  const float grow = 1 + kCounterPulse * pulse;
  for (size_t i = counterBegin; i < counterEnd && i < screenUi.size(); ++i) {
    auto* text = std::get_if<gfx::UiText>(&screenUi[i]);
    if (!text) continue;
    int64_t balance = 0;
    // With 3 pending, a label ending in 120 shows 117; text without a trailing number stays as it
    // is.
    if (pending > 0 && TrailingNumber(text->text, balance)) text->text = WithTrailingNumber(text->text, balance - pending);
    if (pulse <= 0) continue;
    // Position is the box's corner, so the centre is kept and the corner worked out again after
    // growing; otherwise the label would swell to one side.
    const Vec2 centre = text->position + text->boxSize * 0.5f;
    text->pixelHeight *= grow;
    text->boxSize = text->boxSize * grow;
    text->position = centre - text->boxSize * 0.5f;
    text->color = {text->color.r + (1 - text->color.r) * 0.5f * pulse, text->color.g + (1 - text->color.g) * 0.5f * pulse,
                   text->color.b + (1 - text->color.b) * 0.5f * pulse, text->color.a};
  }
}

}  // namespace Qor::App
