#pragma once
// The stage-look rotation: every second level won, the stages take the next look, cycling
// through the first three looks of the catalogue (a look past them is never shown). The
// rotation is stored; values the game never writes are brought back into its range.

#include <cstdint>

namespace Qor {

class LookRotation {
 public:
  static constexpr int32_t kLooks = 3;        // looks the rotation cycles through
  static constexpr int32_t kWinsPerLook = 2;  // levels won on one look before the next

  // The stored rotation.
  void Load();
  // One more level won: stored, and the look moves on after every second win.
  void CountWin();

  int32_t Look() const { return look_; }
  int32_t WinsOnLook() const { return winsOnLook_; }

 private:
  int32_t look_ = 0;
  int32_t winsOnLook_ = 0;
};

}  // namespace Qor
