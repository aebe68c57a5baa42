#pragma once
// What a battle shows beyond its objects, drawn from game time alone, so headless runs carry
// none of it: a killed enemy's coins pop out of their burst and fly to the coin counter, which
// pulses as they land and rolls its number up to the balance it already holds; the kill's worth
// ("+5") rises where it fell; and a puff marks where a hit lands.

#include <cstddef>
#include <string>
#include <vector>

#include "app/ui_item_builder.h"
#include "platform/game_object.h"
#include "platform/particle_effect.h"
#include "platform/render_frame.h"
#include "platform/render_model.h"

namespace Qor::App {

// A coin's way from its burst to the counter, in seconds since the burst began: it pops in the
// field until it lifts off, then flies across the screen and lands. All land within the burst's
// 1.2 s, so the burst keeps its own timing.
struct CoinFlightTimes {
  static constexpr int kCoinsPerBurst = 8;
  static constexpr float kFirstLift = 0.38f, kLiftPitch = 0.035f, kFlightSeconds = 0.42f;
  static constexpr float kPulseSeconds = 0.16f;  // the counter's bump as a coin lands
  static constexpr float kWorthSeconds = 0.9f;   // the "+5" rising
  static constexpr float LiftAt(int coin) { return kFirstLift + kLiftPitch * static_cast<float>(coin); }
  static constexpr float LandAt(int coin) { return LiftAt(coin) + kFlightSeconds; }
};

class BattleEffects {
 public:
  explicit BattleEffects(UiItemBuilder& ui) : ui_(ui) {}

  // Starts a frame: the camera's projection, the counter coins fly to (null: they stay in the
  // field and shrink away) and the game time.
  void Begin(const CanvasProjection& projection, const qor::engine::GameObject* counter, double now);
  const qor::engine::GameObject* Counter() const { return counter_; }

  // A coin burst at `origin`: its coins still in the field go to `frame`'s meshes (with a null
  // source each), the rest are kept for End.
  void AddCoins(const qor::engine::ParticleEffect& effect, qor::engine::Vec3 origin, qor::engine::gfx::MeshHandle coin,
                qor::engine::gfx::RenderFrame& frame, std::vector<const qor::engine::MeshRenderer*>& sources);
  // A unit hit at game time `hitTime`, standing at `feet`: the flash its meshes show now (0..1)
  // and, while it lasts, a puff added to `worldUi`.
  float AddHit(qor::engine::Vec3 feet, double hitTime, std::vector<qor::engine::gfx::UiItem>& worldUi);
  // Draws the coins in flight and the kills' worth at the end of `screenUi`, and shows the
  // counter's items, screenUi[counterBegin, counterEnd), with the number the landed coins have
  // reached and their pulse.
  void End(std::vector<qor::engine::gfx::UiItem>& screenUi, size_t counterBegin, size_t counterEnd);

  // The coins of the frame's bursts that have not landed yet, in the counter's units.
  int PendingCoins() const;

 private:
  struct Burst {
    qor::engine::Vec3 origin{};
    float seconds = 0;  // since it began playing; < 0 while it has not
    int worth = 0;
  };
  qor::engine::Vec3 CoinInField(const Burst& burst, int coin, float seconds) const;
  bool CounterCentre(qor::engine::Vec2& at) const;

  UiItemBuilder& ui_;
  CanvasProjection projection_{};
  const qor::engine::GameObject* counter_ = nullptr;
  double now_ = 0;
  std::vector<Burst> bursts_;
};

}  // namespace Qor::App
