#pragma once
// The game's access to the save store of the running engine.

#include "platform/engine.h"
#include "platform/save_store.h"

namespace Qor {

inline qor::engine::SaveStore& Store() { return qor::engine::Engine::Current().Save(); }

}  // namespace Qor
