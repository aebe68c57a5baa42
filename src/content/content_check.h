#pragma once
// The names the kind and purchase tables give, checked against what exists: every sound, icon,
// particle effect and carried weapon a row names. An unknown name stops the start with a
// message naming the row and the name, instead of a silent picture or sound of another kind.

#include <span>
#include <string>

#include "economy/purchase.h"
#include "units/unit_kind.h"

namespace Qor::Content {

// Empty when every name is known; else what is wrong, naming the row, the field and the name.
std::string CheckContentNames(std::span<const UnitKind> kinds, std::span<const Purchase> purchases);
// The shipped tables.
std::string CheckContentNames();

}  // namespace Qor::Content
