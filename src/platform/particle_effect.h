#pragma once
// A one-shot effect (a shot flash, a coin burst). It only keeps its time; the renderer draws it
// from that, and headless runs carry it all the same.

#include <string>

#include "platform/component.h"

namespace qor::engine {

class ParticleEffect : public Component {
 public:
  std::string kind;        // what to draw
  float duration = 0.6f;   // seconds
  double startedAt = -1;   // game time of the last Play, -1 = never
  int playCount = 0;
  int worth = 0;           // what it stands for, shown with it (the coins of a kill); 0 = nothing
  bool playOnStart = false;

  void Play();
  bool Playing() const;
  float Progress() const;  // 0..1 through the effect

 protected:
  void OnStart() override {
    if (playOnStart) Play();
  }
};

}  // namespace qor::engine
