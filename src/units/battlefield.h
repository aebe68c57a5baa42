#pragma once
// The battle as a unit sees it: an opponent to pick, the levels units are made stronger by, the
// looks a unit wears, and what follows when a unit falls. The battle controller answers.

#include <array>
#include <cstdint>

#include "platform/math.h"
#include "platform/render_model.h"

namespace Qor {

class Fighter;

// The looks every unit shares: its side's body texture, the flash of a hit, the dead body.
struct UnitSkins {
  qor::engine::MaterialRef death;
  std::array<qor::engine::TextureRef, 4> textures;  // enemy, enemy hit, player, player hit
};

class Battlefield {
 public:
  // A living unit of the other side, drawn at random, or null.
  virtual Fighter* PickOpponent(bool pickerIsEnemy) = 0;
  // The level enemies of this level are made stronger by, and the levels won so far.
  virtual int32_t EnemyLevel() const = 0;
  virtual int32_t LevelsWon() const = 0;
  virtual const UnitSkins& Skins() const = 0;
  // The unit has fallen: it leaves its side, and the battle may be over.
  virtual void UnitFell(Fighter& unit) = 0;
  // An enemy fell where it stood: its coins burst out and are paid.
  virtual void PayForKill(qor::engine::Vec3 at) = 0;

 protected:
  ~Battlefield() = default;
};

}  // namespace Qor
