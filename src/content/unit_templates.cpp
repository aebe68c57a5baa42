/*
 * Builds units and the coin burst in code, as prefabs that make a fresh object tree whenever they
 * are run. A row of the kinds table becomes a template for one side or for the boss, and the
 * template decides the stats, tag, layers, colours and gear of the tree. The Fighter on the root
 * is the hub: it is added first, and the animator, agent, renderer, colliders and bars made after
 * it are handed to it as references. The poser gets the same animator, so the state names set here
 * also choose the pose.
 */
#include "content/unit_templates.h"

#include "content/art.h"
#include "content/content_names.h"
#include "content/unit_kinds.h"
#include "content/unit_poser.h"
#include "platform/collider.h"
#include "platform/game_object.h"
#include "platform/nav_agent.h"
#include "platform/particle_effect.h"
#include "platform/render_model.h"
#include "platform/sound_source.h"
#include "platform/ui.h"
#include "units/contact_layers.h"
#include "units/enemy_marker.h"
#include "units/equipment_display.h"
#include "units/fighter.h"
#include "units/tilted_billboard.h"
#include "units/unit_names.h"

namespace Qor::Content {

namespace engine = qor::engine;
using engine::GameObject;
using engine::Scene;
using engine::Vec3;

// Built on the first call and then shared by every unit; each unit has its own Animator, and the
// controller is const because a change would reach them all.
std::shared_ptr<const engine::AnimatorController> UnitAnimatorController() {
  static const auto controller = [] {
    auto c = std::make_shared<engine::AnimatorController>();
    // UnitPoser compares these names as text, so a renamed state would fall back to the idle sway.
    // The lengths set the pace of its poses: Attack lasts 0.45 s, so its wind-up ends at 0.35 of
    // that, about 0.16 s, and the chop at 0.65, about 0.29 s.
    c->states = {{"Idle", 1.6f, true, false, ""},   {"Run", 0.6f, true, false, ""},
                 {"Attack", 0.45f, false, false, "Idle"}, {"Shoot", 0.5f, false, false, "Idle"},
                 {"Cheer", 0.8f, true, false, ""},  {"Death", 0.9f, false, true, ""}};
    c->transitions.push_back({"", "Death", UnitNames::kDeathTrigger, "", true});
    // The cheer state is played directly; its trigger only brings in units not cheering yet.
    for (const char* from : {"Idle", "Run", "Attack", "Shoot"}) c->transitions.push_back({from, "Cheer", UnitNames::kCheerTrigger, "", true});
    // Attack and Shoot are among their own sources, so a new strike can cut into one still
    // playing. Cheer and Death are left out, so a strike trigger has no row leading out of them.
    for (const char* from : {"Idle", "Run", "Attack", "Shoot"}) {
      c->transitions.push_back({from, "Attack", UnitNames::kMeleeAttackTrigger, "", true});
      c->transitions.push_back({from, "Shoot", UnitNames::kArcherShotTrigger, "", true});
    }
    // Running is entered from Idle only: a unit whose run flag is still set after a strike passes
    // through Idle first.
    c->transitions.push_back({"Idle", "Run", "", UnitNames::kRunFlag, true});
    c->transitions.push_back({"Run", "Idle", "", UnitNames::kRunFlag, false});
    return c;
  }();
  return controller;
}

namespace {

// With a renderer in followMaterialOf the part takes its material from there, so body parts change
// together with the torso. Null keeps the plain material, as gear and the crown do.
GameObject& Part(Scene& scene, const char* name, engine::Transform& parent, Vec3 at, const engine::MeshRef& mesh,
                 engine::MeshRenderer* followMaterialOf) {
  GameObject& part = scene.CreateObject(name, &parent);
  part.GetTransform().SetLocalPosition(at);
  auto& renderer = part.AddComponent<engine::MeshRenderer>(mesh, Art::Get().plainMaterial);
  if (followMaterialOf) renderer.materialSource = followMaterialOf;
  return part;
}

GameObject& BuildUnit(Scene& scene, const UnitTemplate& unit) {
  const Art& art = Art::Get();
  const UnitArt& parts = art.units;
  // unit.kind must be a valid row, since it is used as an index unchecked. The Fighter keeps a
  // pointer to this row, which stays valid because the table is a constant of the whole program.
  const UnitKind& kind = kUnitKinds[unit.kind];
  const UnitStats& stats = unit.stats;
  GameObject& root = scene.CreateObject(unit.name);
  root.SetTag(unit.enemy ? UnitNames::kEnemyUnitTag : UnitNames::kPlayerUnitTag);
  root.GetTransform().SetLocalScale({stats.scale, stats.scale, stats.scale});

  auto& warrior = root.AddComponent<Fighter>();
  warrior.SetHealth(stats.health);
  warrior.SetDamage(stats.damage);
  warrior.SetAttackTimer(stats.attackTimer);
  warrior.kind = &kind;
  warrior.kindIndex = unit.kind;
  warrior.isBoss = unit.boss;
  if (unit.enemy) root.AddComponent<EnemyMarker>();

  auto& agent = root.AddComponent<engine::NavAgent>();
  agent.speed = stats.speed;
  // The agent's distances are multiplied by the scale explicitly: the boss at 1.7 gets a radius of
  // 0.595 and stops at 1.02.
  agent.radius = 0.35f * stats.scale;
  agent.stoppingDistance = 0.6f * stats.scale;
  warrior.navAgent = &agent;

  auto& animator = root.AddComponent<engine::Animator>(UnitAnimatorController());
  warrior.bodyAnimator = &animator;

  // The contact collider reaches a little past the body, so units that stand close touch.
  auto& contact = root.AddComponent<engine::CapsuleCollider>();
  contact.radius = 0.55f;
  contact.height = 1.8f;
  contact.center = {0, 0.9f, 0};
  contact.SetLayer(unit.enemy ? ContactLayers::kEnemyUnit : ContactLayers::kPlayerUnit);
  root.AddComponent<engine::SoundSource>(kind.attackSound).volume = 0.5f;

  // Body parts: the poser swings the limbs from the animator's state.
  GameObject& body = scene.CreateObject("Body", &root.GetTransform());
  const bool boss = unit.boss;
  GameObject& torso = scene.CreateObject("Torso", &body.GetTransform());
  auto& torsoRenderer = torso.AddComponent<engine::MeshRenderer>(boss ? parts.bossTorso : parts.torso, art.unitMaterial);
  torsoRenderer.castsShadow = true;
  torsoRenderer.shadowRadius = 0.55f;
  // Each side wears its own body texture from the start, the one the hit flash returns to.
  torsoRenderer.GetMaterial().mainTexture = art.characterTextures[unit.enemy ? 0 : 2];
  warrior.bodyRenderer = &torsoRenderer;
  // These offsets are the joints: the poser replaces a limb's rotation and leaves its position, so
  // arms turn about the shoulder at 1.32 and legs about the hip at 0.78.
  GameObject& head = Part(scene, "Head", body.GetTransform(), {0, 1.42f, 0}, boss ? parts.bossHead : parts.head, &torsoRenderer);
  GameObject& armLeft = Part(scene, "ArmLeft", body.GetTransform(), {-0.34f, 1.32f, 0}, parts.arm, &torsoRenderer);
  GameObject& armRight = Part(scene, "ArmRight", body.GetTransform(), {0.34f, 1.32f, 0}, parts.arm, &torsoRenderer);
  GameObject& legLeft = Part(scene, "LegLeft", body.GetTransform(), {-0.13f, 0.78f, 0}, parts.leg, &torsoRenderer);
  GameObject& legRight = Part(scene, "LegRight", body.GetTransform(), {0.13f, 0.78f, 0}, parts.leg, &torsoRenderer);

  // The poser overwrites the position of Body as well as its rotation, which is why Body is a
  // child of its own and not the root that carries the agent.
  auto& poser = root.AddComponent<UnitPoser>();
  poser.animator = &animator;
  poser.body = &body.GetTransform();
  poser.head = &head.GetTransform();
  poser.armLeft = &armLeft.GetTransform();
  poser.armRight = &armRight.GetTransform();
  poser.legLeft = &legLeft.GetTransform();
  poser.legRight = &legRight.GetTransform();

  // Equipment: shown by level when the unit starts (after the warrior, which sets its side).
  auto& ammo = root.AddComponent<EquipmentDisplay>();
  // In the arm's space, so whatever is held swings with the arm; with the shoulder at 1.32 the
  // hand hangs at 0.70.
  const Vec3 hand{0, -0.62f, 0.08f};
  // A kind with its own weapon mesh carries just that one at every level, and its display gets
  // neither a weapon list nor a shield.
  if (kind.weaponMesh) {
    GameObject& arm = kind.weaponHand == Hand::Left ? armLeft : armRight;
    Part(scene, kind.weaponMesh, arm.GetTransform(), hand, parts.carried.at(kind.weaponMesh), nullptr);
  } else {
    // All weapons sit in the same hand with only the first switched on; the display's list keeps
    // the order of the art's list.
    for (size_t i = 0; i < parts.weapons.size(); ++i) {
      GameObject& weapon = Part(scene, "Weapon", armRight.GetTransform(), hand, parts.weapons[i], nullptr);
      weapon.SetActive(i == 0);
      ammo.weapons.emplace_back(&weapon);
    }
    GameObject& shield = Part(scene, "Shield", armLeft.GetTransform(), {-0.08f, -0.42f, 0.12f}, parts.shield, nullptr);
    shield.SetActive(false);
    ammo.shield = &shield;
  }
  GameObject& helm = Part(scene, "Helm", head.GetTransform(), {0, 0.02f, 0}, parts.helm, nullptr);
  helm.SetActive(false);
  ammo.helm = &helm;
  if (boss) Part(scene, "Crown", head.GetTransform(), {0, 0.36f, 0}, parts.crown, nullptr);

  // A narrower capsule inside the contact one, 0.3 against 0.55, on a child object so that it can
  // have its own layer.
  GameObject& inner = scene.CreateObject("InnerCollider", &root.GetTransform());
  auto& innerCapsule = inner.AddComponent<engine::CapsuleCollider>();
  innerCapsule.radius = 0.3f;
  innerCapsule.height = 1.7f;
  innerCapsule.center = {0, 0.85f, 0};
  innerCapsule.SetLayer(ContactLayers::kInner);
  warrior.innerCollider = &inner;

  // Kinds without a shot particle, such as the warrior, leave the Fighter's shotEffect unset.
  if (kind.shotParticle) {
    GameObject& shot = scene.CreateObject("Shot", &root.GetTransform());
    shot.GetTransform().SetLocalPosition({0, 1.3f, 0.3f});
    auto& effect = shot.AddComponent<engine::ParticleEffect>();
    effect.kind = kind.shotParticle;
    effect.duration = 0.2f;
    warrior.shotEffect = &effect;
  }

  // The health bar floats over the unit, tilted toward the camera, hidden until the first hit.
  GameObject& bar = scene.CreateObject("HealthBar", &root.GetTransform());
  // Measured in the root's scaled space: 2.25 above a common unit, about 3.8 above the boss.
  bar.GetTransform().SetLocalPosition({0, 2.25f, 0});
  bar.AddComponent<TiltedBillboard>();
  auto& barRect = bar.AddComponent<engine::UiRect>();
  barRect.worldSpace = true;
  barRect.size = {1.0f, 0.14f};
  auto& slider = bar.AddComponent<engine::Slider>();
  slider.fillColor = unit.enemy ? engine::Color::Rgb(235, 72, 60) : engine::Color::Rgb(88, 214, 96);
  // A child of the bar and of the same size, so switching the bar on or off takes the lag image
  // with it.
  GameObject& lag = scene.CreateObject("HealthLag", &bar.GetTransform());
  auto& lagRect = lag.AddComponent<engine::UiRect>();
  lagRect.worldSpace = true;
  lagRect.size = barRect.size;
  auto& lagImage = lag.AddComponent<engine::Image>();
  lagImage.color = engine::Color::Rgb(255, 236, 140);
  warrior.healthBar = &slider;
  warrior.healthLag = &lagImage;
  bar.SetActive(false);
  return root;
}

}  // namespace

UnitTemplate PlayerTemplate(int kind) { return {kUnitKinds[kind].playerTemplate, kind, false, false, kUnitKinds[kind].player}; }
UnitTemplate EnemyTemplate(int kind) { return {kUnitKinds[kind].enemyTemplate, kind, true, false, kUnitKinds[kind].enemy}; }
// The two flags are enemy, then boss. The boss counts as both: it takes the enemy tag, layer and
// marker and its kind's gear and sound, but its own stats, 450 health where a common enemy warrior
// has 60.
UnitTemplate BossUnitTemplate() { return {kBoss.name, kBoss.kind, true, true, kBoss.stats}; }

engine::PrefabRef MakeUnitPrefab(const UnitTemplate& unit) {
  // The template is captured by value because the prefab outlives this call.
  return std::make_shared<engine::Prefab>(engine::Prefab{unit.name, [unit](Scene& scene) -> GameObject& { return BuildUnit(scene, unit); }});
}

engine::PrefabRef MakeCoinBurstPrefab() {
  return std::make_shared<engine::Prefab>(engine::Prefab{"CoinBurst", [](Scene& scene) -> GameObject& {
    GameObject& burst = scene.CreateObject("CoinBurst");
    auto& effect = burst.AddComponent<engine::ParticleEffect>();
    effect.kind = Particles::kCoins;
    effect.duration = 1.2f;
    effect.playOnStart = true;
    return burst;
  }});
}

}  // namespace Qor::Content
