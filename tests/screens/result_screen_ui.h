#pragma once
// The result screen of the loaded scene, for tests that read its panels.

#include "core/scene_services.h"
#include "screens/result_screen.h"

namespace test {

inline Qor::ResultScreen& Ui() { return *Qor::SceneServices::Find<Qor::ResultScreen>(); }

}  // namespace test
