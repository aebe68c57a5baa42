/*
 * Checks two tables row by row against the lists of known names and the carried weapons in Art,
 * and returns the first fault as text, or an empty string when nothing is wrong. Check handles
 * names held in a list; the public function supplies the place for its messages and adds the rules
 * that tie fields together. Unit kinds are gone through before purchases.
 */
#include "content/content_check.h"

#include <fmt/format.h>

#include "content/art.h"
#include "content/content_names.h"
#include "content/game_sounds.h"
#include "content/purchases.h"
#include "content/unit_kinds.h"

namespace Qor::Content {

namespace {

template <size_t N>
std::string Known(const std::array<std::string_view, N>& names) {
  return fmt::format("{}", fmt::join(names, ", "));
}

// Empty when `name` is one of `names` (a null name is none given, and allowed when optional).
template <size_t N>
std::string Check(const char* name, bool optional, const std::array<std::string_view, N>& names, const char* what,
                  const std::string& where, const char* field) {
  // A null pointer has to be dealt with before Listed, where it would be turned into a
  // string_view.
  if (!name) return optional ? std::string() : fmt::format("{}: field '{}': no {} given", where, field, what);
  if (Listed(names, name)) return {};
  return fmt::format("{}: field '{}': no {} named '{}' (known: {})", where, field, what, name, Known(names));
}

}  // namespace

std::string CheckContentNames(std::span<const UnitKind> kinds, std::span<const Purchase> purchases) {
  for (const UnitKind& kind : kinds) {
    const std::string where = fmt::format("unit kind '{}'", kind.name);
    if (std::string e = Check(kind.attackSound, false, kSoundNames, "sound", where, "attackSound"); !e.empty()) return e;
    if (std::string e = Check(kind.shotParticle, true, kParticleKinds, "particle effect", where, "shotParticle"); !e.empty())
      return e;
    if (kind.attack == AttackStyle::Ranged && !kind.shotParticle)
      return fmt::format("{}: field 'shotParticle': a ranged kind needs the effect its shots show", where);
    // A null weaponMesh means none. The first row that names one calls Art::Get, which builds the
    // art if nothing has yet.
    if (kind.weaponMesh && !Art::Get().units.carried.contains(kind.weaponMesh))
      return fmt::format("{}: field 'weaponMesh': no carried weapon named '{}'", where, kind.weaponMesh);
  }
  for (const Purchase& purchase : purchases) {
    const std::string where = fmt::format("purchase '{}'", purchase.handler);
    if (std::string e = Check(purchase.icon, false, kIconNames, "icon", where, "icon"); !e.empty()) return e;
    // The kind is an index into the span passed in: with 4 kinds, 0 to 3 pass. The size is cast to
    // int so that the comparison stays signed.
    if (purchase.kind < 0 || purchase.kind >= static_cast<int>(kinds.size()))
      return fmt::format("{}: field 'kind': no unit kind {}", where, purchase.kind);
    if (purchase.grant == Grant::Unit && !purchase.capTip) return fmt::format("{}: field 'capTip': a unit card needs its tip", where);
  }
  return {};
}

std::string CheckContentNames() { return CheckContentNames(kUnitKinds, kPurchases); }

}  // namespace Qor::Content
