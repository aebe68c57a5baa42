/*
 * Turns a running game into JSON and answers yes-or-no questions about it. State() builds the
 * whole report by calling one private reader per topic, while Battle(), Holds() and the single
 * readings can be used on their own. The readers keep no data between calls: each one looks its
 * object up again, in the scene by name, through SceneServices or through a global instance. An
 * object that is not there becomes null, zero, false or an empty value, so a report can be taken
 * at moments when parts of the scene do not exist. Most names in the output come from tables
 * shared with the rest of the game.
 */
#include "app/game_probe.h"

#include <array>
#include <string>
#include <vector>

#include "app/game.h"
#include "content/game_sounds.h"
#include "content/purchases.h"
#include "content/screen_layout.h"
#include "content/unit_kinds.h"
#include "core/saturating.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "economy/shop.h"
#include "economy/wallet.h"
#include "level/battle_controller.h"
#include "level/level_counter.h"
#include "level/player_army.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "platform/audio.h"
#include "platform/game_object.h"
#include "platform/in_process_ad_network.h"
#include "platform/ui.h"
#include "screens/stage_strip.h"
#include "screens/tutorial.h"
#include "startup/ad_manager.h"
#include "startup/app_flags.h"
#include "startup/startup_gate.h"
#include "units/follow_camera.h"

namespace Qor::App {

namespace engine = qor::engine;
using nlohmann::json;

namespace {

struct ConditionName {
  ProbeCondition condition;
  const char* name;
};
// The one source for parsing, printing and listing the conditions. The size is written out, so a
// new entry has to raise it as well; a size larger than the list would leave entries whose name is
// a null pointer, which the comparisons below cannot take. A new condition also needs its case in
// Holds().
constexpr std::array<ConditionName, 6> kConditionNames{{
    {ProbeCondition::Menu, "menu"},
    {ProbeCondition::Victory, "victory"},
    {ProbeCondition::Defeat, "defeat"},
    {ProbeCondition::BattleOver, "battle_over"},
    {ProbeCondition::AdShowing, "ad_showing"},
    {ProbeCondition::SwitchDone, "switch_done"},
}};

// Panels the state reports by name, shown or not.
constexpr std::array kPanels = {Content::Screens::kMenu, Content::Screens::kVictory, Content::Screens::kDefeat,
                                Content::Screens::kTutorial, Content::Screens::kStrip};
// Labels that carry a role of their own; the shop's labels are added per card.
constexpr std::array kLabels = {Content::Screens::kLevelLabel,     Content::Screens::kMoneyLabel,
                                Content::Screens::kMenuMoneyLabel, Content::Screens::kWinRewardLabel,
                                Content::Screens::kLoseRewardLabel, Content::Screens::kTips};

// The words serve both as keys of "ready" and as the value of "showing" in Ads(), so a reader can
// look one up with the other.
const char* FormatName(engine::AdFormat format) {
  switch (format) {
    case engine::AdFormat::Banner: return "banner";
    case engine::AdFormat::Rewarded: return "rewarded";
    case engine::AdFormat::Interstitial: return "interstitial";
  }
  return "?";
}

// A missing label becomes JSON null. A hidden one still gives its text, with "visible" false, and
// hidden includes a label whose parent is switched off.
json LabelJson(const engine::Label* label) {
  if (!label) return nullptr;
  return {{"text", label->text}, {"visible", label->Object().ActiveInScene()}};
}

}  // namespace

const char* ToString(BattleState state) {
  switch (state) {
    case BattleState::Idle: return "idle";
    case BattleState::Running: return "running";
    case BattleState::Cleared: return "cleared";
    case BattleState::Won: return "won";
    case BattleState::Lost: return "lost";
  }
  return "?";
}

// The match is exact and case-sensitive: "menu" is found, "Menu" gives nullopt.
std::optional<ProbeCondition> ParseProbeCondition(std::string_view name) {
  for (const ConditionName& c : kConditionNames)
    if (name == c.name) return c.condition;
  return std::nullopt;
}

std::string ProbeConditionList() {
  std::string out;
  // The separator goes in front of each name but the first, when `out` is still empty, giving
  // "menu, victory, ..." with no trailing comma.
  for (const ConditionName& c : kConditionNames) out += (out.empty() ? "" : ", ") + std::string(c.name);
  return out;
}

const char* ToString(ProbeCondition condition) {
  for (const ConditionName& c : kConditionNames)
    if (condition == c.condition) return c.name;
  return "?";
}

// Missing, destroyed and hidden all read as not shown. ActiveInScene() is asked, not the object's
// own flag, so a panel under a switched-off parent is not shown either.
bool GameProbe::PanelShown(const char* name) const {
  const engine::GameObject* object = game_.GetScene().FindObjectByName(name);
  return object && !object->IsDestroyed() && object->ActiveInScene();
}

bool GameProbe::AdShowing() const { return game_.AdNetwork().GetStats().showing.has_value(); }

// Sorts the gate's states into final ones and ones still under way. Without a gate the answer is
// false, so a wait for it goes on until a gate exists and has decided. The switch has no default,
// which lets a compiler warn when a new state is not sorted.
bool GameProbe::SwitchDone() const {
  const StartupGate* gate = StartupGate::Instance();
  if (!gate) return false;
  switch (gate->State()) {
    case SwitchState::GaveUp:
    case SwitchState::AnsweredOff:
    case SwitchState::Ended:
    case SwitchState::On: return true;
    case SwitchState::Idle:
    case SwitchState::Requesting:
    case SwitchState::WaitingToRetry: return false;
  }
  return false;
}

// The panels are asked before the controller, so the answer can move on without the controller
// changing. A decided battle with the army standing reads Cleared while none of the three panels
// is up, and Won as soon as the victory panel shows. With no panel and no controller the answer is
// Running, not Idle.
BattleState GameProbe::Battle() const {
  if (PanelShown(Content::Screens::kVictory)) return BattleState::Won;
  if (PanelShown(Content::Screens::kDefeat)) return BattleState::Lost;
  if (PanelShown(Content::Screens::kMenu)) return BattleState::Idle;
  const BattleController* battle = SceneServices::Find<BattleController>();
  // ArmyLost() is only consulted after this line, once the outcome is decided; until then the
  // battle counts as running whatever the losses.
  if (!battle || !battle->OutcomeDecided()) return BattleState::Running;
  return battle->ArmyLost() ? BattleState::Lost : BattleState::Cleared;
}

// Victory and Defeat look at the panels alone, so they can lag behind Battle(): after the army is
// lost, BattleOver holds at once but Defeat only when its panel appears.
bool GameProbe::Holds(ProbeCondition condition) const {
  switch (condition) {
    case ProbeCondition::Menu: return PanelShown(Content::Screens::kMenu);
    case ProbeCondition::Victory: return PanelShown(Content::Screens::kVictory);
    case ProbeCondition::Defeat: return PanelShown(Content::Screens::kDefeat);
    // Not a lasting condition. When the menu returns after a cleared stage, Battle() gives Idle
    // and this turns false again, so a caller has to test it often enough to catch the moment.
    case ProbeCondition::BattleOver: {
      const BattleState state = Battle();
      return state == BattleState::Cleared || state == BattleState::Won || state == BattleState::Lost;
    }
    case ProbeCondition::AdShowing: return AdShowing();
    case ProbeCondition::SwitchDone: return SwitchDone();
  }
  return false;
}

json GameProbe::Store() const {
  json store = json::object();
  engine::SaveStore& save = game_.Save();
  // A key that was never written is left out, which keeps it apart from a key saved with the value
  // 0.
  for (const char* key : SaveKeys::kAll)
    if (save.Has(key)) store[key] = save.GetInt(key, 0);
  return store;
}

json GameProbe::SaveStatus() const {
  const engine::SaveStore& save = game_.Save();
  return {{"pending", save.HasPendingChanges()},
          {"error", save.LastError().empty() ? json(nullptr) : json(save.LastError())}};
}

// These fields are merged into the top level of the report by State(). Level number and stage data
// come from two separate services, so one can be null while the other has a value.
json GameProbe::Level() const {
  json out;
  const LevelCounter* counter = SceneServices::Find<LevelCounter>();
  out["level"] = counter ? json(OneBased(counter->CompletedLevels())) : json(nullptr);
  const StageManager* stages = SceneServices::Find<StageManager>();
  out["level_index"] = stages ? json(stages->LevelIndex()) : json(nullptr);
  out["stage"] = stages ? json(stages->CurrentStageIndex()) : json(nullptr);
  // OrdinaryStageCount() is asked only when the manager exists and its list of levels is filled;
  // otherwise the field is null. The stage added on top is the one that is not ordinary.
  out["stage_count"] = stages && !stages->levels.empty() ? json(stages->OrdinaryStageCount() + 1) : json(nullptr);
  const Stage* item = stages ? stages->CurrentStage() : nullptr;
  // With no current stage this is 0, not null, so 0 alone does not prove that a battle was won.
  out["enemies_alive"] = item ? item->Enemies().Count() : 0;
  const FollowCamera* camera = SceneServices::Find<FollowCamera>();
  out["camera_offset"] = camera ? json::array({camera->Offset().x, camera->Offset().y, camera->Offset().z}) : json(nullptr);
  return out;
}

json GameProbe::Army() const {
  const PlayerArmy* army = SceneServices::Find<PlayerArmy>();
  if (!army) return nullptr;
  json out = {{"alive", army->Units().Count()}, {"spawned", army->FieldedUnits()}};
  // The index in kUnitKinds is also the kind number handed to Count(), so the table's order must
  // match the numbering of the kinds. The plural names become keys next to "alive" and "spawned"
  // and must differ from both.
  for (size_t kind = 0; kind < Content::kUnitKinds.size(); ++kind)
    out[Content::kUnitKinds[kind].plural] = army->Count(static_cast<int>(kind));
  return out;
}

json GameProbe::Panels() const {
  json panels = json::object();
  for (const char* name : kPanels) panels[name] = PanelShown(name);
  return panels;
}

json GameProbe::Labels() const {
  json labels = json::object();
  engine::Scene& scene = game_.GetScene();
  for (const char* name : kLabels) {
    const engine::GameObject* object = scene.FindObjectByName(name);
    // A label that cannot be found keeps its key with a null value, so the set of fixed keys stays
    // the same from report to report.
    labels[name] = LabelJson(object ? object->GetComponent<engine::Label>() : nullptr);
  }
  // The shop's price and level labels, named after the card's handler.
  if (const Shop* shop = SceneServices::Find<Shop>()) {
    // Card i belongs to purchase i, so both lists must keep the same order. The loop stops at the
    // shorter one: three cards and two purchases give two pairs of labels. Without a shop these
    // keys are absent, not null.
    for (size_t i = 0; i < shop->cards.size() && i < Content::kPurchases.size(); ++i) {
      const std::string handler = Content::kPurchases[i].handler;
      labels[handler + ".Price"] = LabelJson(shop->cards[i].price.Get());
      labels[handler + ".Level"] = LabelJson(shop->cards[i].level.Get());
    }
  }
  return labels;
}

json GameProbe::Buttons() const {
  const Shop* shop = SceneServices::Find<Shop>();
  // Finds the card through its purchase's handler name. A button that belongs to no card, or a
  // scene without a shop, gives false.
  auto adIconShown = [shop](const std::string& handler) {
    if (!shop) return false;
    for (size_t i = 0; i < shop->cards.size() && i < Content::kPurchases.size(); ++i)
      if (handler == Content::kPurchases[i].handler) {
        const engine::GameObject* icon = shop->cards[i].adIcon.Get();
        // The icon's own flag: whether the shop offers a video, also while the menu is hidden.
        return icon && icon->ActiveSelf();
      }
    return false;
  };
  json buttons = json::object();
  for (const auto& object : game_.GetScene().Objects()) {
    if (object->IsDestroyed()) continue;
    const auto* button = object->GetComponent<engine::Button>();
    // The handler is the key in the result, so a button without one cannot be reported.
    if (!button || button->handler.empty()) continue;
    // Two buttons with one handler: a visible one speaks for the handler.
    if (buttons.contains(button->handler) && buttons[button->handler]["visible"].get<bool>()) continue;
    // The assignment replaces the whole entry. A visible button therefore takes over from a hidden
    // one seen earlier, and among hidden buttons with the same handler the last in scene order is
    // reported.
    buttons[button->handler] = {{"visible", button->IsLive()},
                                {"interactable", button->interactable},
                                {"ad_icon", adIconShown(button->handler)}};
  }
  return buttons;
}

// Unlike the same label in Labels(), a hidden tip gives null here instead of its text: the field
// answers what the player can read now.
json GameProbe::Tip() const {
  const engine::GameObject* object = game_.GetScene().FindObjectByName(Content::Screens::kTips);
  const auto* label = object ? object->GetComponent<engine::Label>() : nullptr;
  if (!label || !object->ActiveInScene()) return nullptr;
  return label->text;
}

json GameProbe::Tutorial() const {
  // The namespace is needed: inside this class plain Tutorial means the member function, which
  // hides the type.
  const Qor::Tutorial* tutorial = SceneServices::Find<Qor::Tutorial>();
  if (!tutorial) return {{"present", false}, {"step", nullptr}, {"pointer_visible", false}};
  const engine::GameObject* pointer = tutorial->pointer.Get();
  return {{"present", true},
          {"step", static_cast<int32_t>(tutorial->CurrentStep())},
          {"pointer_visible", pointer && pointer->ActiveInScene()}};
}

json GameProbe::Strip() const {
  json icons = json::array();
  const StageStrip* strip = SceneServices::Find<StageStrip>();
  if (!strip) return icons;
  for (const auto& ref : strip->Icons()) {
    const engine::Image* image = ref.Get();
    // An icon's state is read back from its colour, so it must be set to exactly the strip's own
    // colour value. An icon whose image is gone gives false twice but keeps its place, so
    // positions in the array still match the strip.
    const bool passed = image && image->color == strip->passedColour;
    const bool current = image && image->color == strip->currentColour;
    icons.push_back({{"passed", passed}, {"current", current}});
  }
  return icons;
}

json GameProbe::Switch() const {
  const StartupGate* gate = StartupGate::Instance();
  // No gate is reported like a gate that has not asked yet, which agrees with SwitchDone() being
  // false in both cases.
  if (!gate) return {{"state", ToString(SwitchState::Idle)}, {"requests", 0}};
  return {{"state", ToString(gate->State())}, {"requests", gate->Requests()}};
}

json GameProbe::Ads() const {
  const engine::InProcessAdNetwork& network = game_.AdNetwork();
  const engine::InProcessAdNetwork::Stats& stats = network.GetStats();
  const AdManager& manager = AdManager::Instance();
  json ready = json::object();
  // A banner counts as ready once it is loaded, taken from the statistics; for the two full-screen
  // formats the network itself is asked.
  for (const auto format : {engine::AdFormat::Banner, engine::AdFormat::Rewarded, engine::AdFormat::Interstitial})
    ready[FormatName(format)] = format == engine::AdFormat::Banner ? stats.bannerLoaded : network.ReadyNow(format);
  return {{"enabled", AppFlags::AdsEnabled},
          {"initialised", manager.Initialised()},
          {"banner_visible", stats.bannerVisible},
          {"banner_shows", stats.bannerShows},
          {"interstitials_shown", stats.interstitialsShown},
          {"rewarded_shown", stats.rewardedShown},
          {"reward_pending", manager.RewardPending()},
          {"showing", stats.showing ? json(FormatName(*stats.showing)) : json(nullptr)},
          {"ready", std::move(ready)}};
}

// With no in-process network both counts are 0, the same as for a network nobody has used.
json GameProbe::Analytics() const {
  const engine::InProcessSocialNetwork* social = engine::InProcessSocial();
  return {{"inits", social ? social->Initialisations() : 0}, {"activations", social ? social->Activations() : 0}};
}

json GameProbe::Music() {
  const std::string& music = engine::Audio::Music();
  return music.empty() ? json(nullptr) : json(music);
}

json GameProbe::Sounds() {
  json sounds = json::object();
  // Each name in the bank gets a key, also with a count of 0, so a test can compare counts without
  // checking for the key first.
  for (std::string_view name : Content::kSoundNames) sounds[std::string(name)] = engine::Audio::PlayCount(name);
  return sounds;
}

json GameProbe::State() const {
  json state;
  state["time"] = game_.GetEngine().GetTime().time;
  state["scene_loads"] = game_.GetEngine().SceneLoads();
  state["store"] = Store();
  state["save"] = SaveStatus();
  const Wallet* wallet = SceneServices::Find<Wallet>();
  state["balance"] = wallet ? json(wallet->Balance()) : json(nullptr);
  // update() copies the fields of Level() into this object and overwrites equal names, so Level()
  // must not use a key that is already set above, such as "time" or "balance".
  state.update(Level());
  state["battle"] = ToString(Battle());
  state["army"] = Army();
  state["panels"] = Panels();
  state["labels"] = Labels();
  state["buttons"] = Buttons();
  state["tip"] = Tip();
  state["tutorial"] = Tutorial();
  // In front of :: only types and namespaces are looked up, so this finds the class and not the
  // member function of that name. The step is static and is reported even when "tutorial" says
  // none is present.
  state["tutorial_step"] = static_cast<int32_t>(Tutorial::ProcessStep());
  state["strip"] = Strip();
  state["switch"] = Switch();
  state["ads"] = Ads();
  state["analytics"] = Analytics();
  state["music"] = Music();
  state["sounds"] = Sounds();
  return state;
}

}  // namespace Qor::App
