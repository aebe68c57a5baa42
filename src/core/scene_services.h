#pragma once
// The scene service registry: one slot per service type, each finding its service by a scene
// search the first time it is asked and again whenever the cached object has gone (after every
// scene reload). No service registers itself.

#include <typeinfo>

#include "platform/engine.h"
#include "platform/ref.h"

namespace Qor {

class Wallet;
class QorMenuUI;
class LevelCounter;
class QorGameUI;
class QorStagesManager;
class PlayerArmy;
class BattleController;
class QorCameraScript;
class QorUpgradeUI;
class QorTutorial;

template <class T>
class SceneServiceSlot {
 public:
  // The live service, or null when the scene holds no active object of the type.
  T* Get() {
    if (!_cached) {
      qor::engine::Engine* engine = qor::engine::Engine::CurrentOrNull();
      if (!engine) return nullptr;
      // A service found missing stays missing until a component of its class appears or wakes
      // (services are found by their own class, none derives from another): a search walks the
      // whole scene, and a missing service (the tutorial once done) is asked for often.
      const uint64_t version = qor::engine::Scene::ClassVersion(typeid(T));
      if (_missedAt == version) return nullptr;
      _cached = engine->GetScene().FindActive<T>();
      _missedAt = _cached ? kNever : version;
    }
    return _cached.Get();
  }
  void Reset() {
    _cached.Reset();
    _missedAt = kNever;
  }

 private:
  static constexpr uint64_t kNever = ~uint64_t{0};
  qor::engine::Ref<T> _cached;
  uint64_t _missedAt = kNever;
};

class SceneServices {
 public:
  // Defined beside the service types (scene_services.cpp), since a search needs them whole.
  static Qor::Wallet* Wallet();
  static Qor::QorMenuUI* QorMenuUI();
  static Qor::LevelCounter* LevelCounter();
  static Qor::QorGameUI* QorGameUI();
  static Qor::QorStagesManager* QorStagesManager();
  static Qor::PlayerArmy* PlayerArmy();
  static Qor::BattleController* BattleController();
  static Qor::QorCameraScript* QorCameraScript();
  static Qor::QorUpgradeUI* QorUpgradeUI();
  static Qor::QorTutorial* QorTutorial();

  // Part of starting a new process on the same save: forget every cached service.
  static void ResetForNewProcess();

 private:
  // Created together, once per process, on first use, in this order.
  struct AllSlots {
    SceneServiceSlot<Qor::Wallet> wallet;
    SceneServiceSlot<Qor::QorMenuUI> menu;
    SceneServiceSlot<Qor::LevelCounter> levelCounter;
    SceneServiceSlot<Qor::QorGameUI> gameUi;
    SceneServiceSlot<Qor::QorStagesManager> stagesManager;
    SceneServiceSlot<Qor::PlayerArmy> playerArmy;
    SceneServiceSlot<Qor::BattleController> battleController;
    SceneServiceSlot<Qor::QorCameraScript> camera;
    SceneServiceSlot<Qor::QorUpgradeUI> upgradeUi;
    SceneServiceSlot<Qor::QorTutorial> tutorial;
  };
  static AllSlots& Slots();
};

}  // namespace Qor
