#pragma once
// Put in front of every source of the navigation library (Recast, Detour, DetourCrowd) when it is
// built from source (cmake/recast_from_source.cmake): from here on, its float trigonometry is
// PortableMath's, so the crowd's avoidance sampling and the bake's slope limit come out the same
// on every CPU. The C headers come first, so their own declarations keep the library's names.

#include <math.h>

#include <cmath>

#include "platform/portable_math.h"

#define sinf(x) ::qor::engine::PortableMath::Sin(x)
#define cosf(x) ::qor::engine::PortableMath::Cos(x)
#define atan2f(y, x) ::qor::engine::PortableMath::Atan2((y), (x))
