/*
 * Plays one scripted player's campaign and writes a row for each level it works through. Play asks
 * the campaign for one result at a time; the campaign's hooks feed LevelRecorder during shopping
 * and battles, and Play itself reports claimed results and closes rows. The recorder relies on
 * that order: BeginLevel takes the starting figures, the hooks add to the row, Claimed ends an
 * attempt, and Close works out the differences. Defeats keep the same row open, and a victory
 * closes it and begins the next.
 */
#include "app/balance_run.h"

#include <algorithm>
#include <optional>

#include "app/campaign.h"
#include "content/tutorial_guide.h"
#include "content/unit_kinds.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "economy/shop.h"
#include "economy/wallet.h"
#include "level/level_counter.h"
#include "level/player_army.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "platform/in_process_ad_network.h"
#include "platform/ref.h"
#include "screens/result_screen.h"
#include "screens/tutorial.h"
#include "startup/app_flags.h"

namespace Qor::App {

namespace engine = qor::engine;

namespace {

// The step at which the tutorial has the player buy an archer, and the card it points at then.
constexpr TutorialStep kTutorialArcherStep = TutorialStep::BuyAnArcher;
constexpr const char* kArcherCard = Content::kTutorialSteps[static_cast<size_t>(kTutorialArcherStep)].pointerTarget;

// The report's army columns are the warrior's and the archer's.
constexpr int kWarriorKind = Content::KindIndex("warrior");
constexpr int kArcherKind = Content::KindIndex("archer");

// Without a wallet in the scene the balance counts as 0.
int64_t Balance() {
  const Wallet* wallet = SceneServices::Find<Wallet>();
  return wallet ? wallet->Balance() : 0;
}

// Writes one level down while the campaign plays it. The campaign calls the hooks; the run
// tells it when a result was claimed and when the level ends.
class LevelRecorder {
 public:
  LevelRecorder(Game& game, const BalancePolicy& policy) : game_(game), policy_(policy) {}

  // Resets the row and notes the clock, balance and interstitial count that Close subtracts from.
  // tutorialAsked_ is left alone, because the tutorial's question is recorded once per run and not
  // once per level.
  void BeginLevel() {
    row_ = BalanceRow{};
    row_.policy = policy_.Name();
    row_.ads = AppFlags::AdsEnabled ? "on" : "off";
    row_.seed = static_cast<int64_t>(game_.Options().seed);
    const LevelCounter* counter = SceneServices::Find<LevelCounter>();
    row_.level = (counter ? counter->CompletedLevels() : 0) + int64_t{1};
    startTime_ = Now();
    startBalance_ = Balance();
    startInterstitials_ = game_.AdNetwork().GetStats().interstitialsShown;
    attempt_.clear();
  }

  BuyingPolicy::Trip GoShopping() {
    // Must come before the trip: spending coins would change the balance that the answer is judged
    // by.
    if (!tutorialAsked_) NoteTutorialArcher();
    const BuyingPolicy::Trip trip = policy_.GoShopping(game_);
    // Counts as the first trip until a battle of this level has begun, so later trips between
    // stages or after defeats add to `purchases` alone.
    if (row_.battles == 0) row_.firstTripPurchases += trip.coinPurchases;
    row_.purchases += trip.coinPurchases;
    row_.videos += trip.videosWatched;
    row_.coinsOut += trip.coinsSpent;
    return trip;
  }

  void BattleStarted() {
    ++row_.battles;
    battleStart_ = Now();
    const StageManager* stages = SceneServices::Find<StageManager>();
    const PlayerArmy* army = SceneServices::Find<PlayerArmy>();
    // Stage, index and head counts are taken at the start because BattleOver needs them for its
    // differences and its survivor percentage.
    stage_ = stages ? stages->CurrentStage() : nullptr;
    stageIndex_ = stages ? stages->CurrentStageIndex() : 0;
    armyAtStart_ = army ? army->Units().Count() : 0;
    enemiesAtStart_ = stage_ ? stage_->Enemies().Count() : 0;
    // These describe the level as the latest battle saw it; a later battle of the same row
    // overwrites them.
    if (stages && !stages->levels.empty()) {
      row_.catalogueLevel = stages->LevelIndex() + int64_t{1};
      row_.stages = stages->OrdinaryStageCount() + int64_t{1};
      row_.enemyLevel = stages->EnemyLevel();
      row_.boss = stages->Plan().boss ? 1 : 0;
    }
  }

  void BattleOver(BattleState state) {
    row_.fightSeconds += Now() - battleStart_;
    const PlayerArmy* army = SceneServices::Find<PlayerArmy>();
    // A lost battle counts as no survivors, whatever the army holds by then.
    const int alive = state == BattleState::Lost || !army ? 0 : static_cast<int>(army->Units().Count());
    const Stage* stage = stage_.Get();
    // Kills are the drop in the enemy count: 12 at the start and 3 left make 9. A stage that no
    // longer exists counts as having none left.
    row_.kills += enemiesAtStart_ - (stage ? static_cast<int64_t>(stage->Enemies().Count()) : 0);
    attempt_.push_back({stageIndex_, armyAtStart_ > 0 ? 100.0 * alive / static_cast<double>(armyAtStart_) : 0.0});
    // The reward the result button is about to pay.
    if (const ResultScreen* result = SceneServices::Find<ResultScreen>()) {
      if (state == BattleState::Won) row_.coinsWin += result->WinReward();
      if (state == BattleState::Lost) row_.coinsDefeats += result->LoseReward();
    }
  }

  void Claimed(bool won) {
    ++row_.attempts;
    // After a defeat the worst-stage fields stay empty. For a victory with 80, 35 and 35 percent
    // alive at stage indices 0, 1 and 2, min_element takes the earlier 35, and the row says stage
    // 2.
    if (won && !attempt_.empty()) {
      // The first of equally bad stages.
      const auto worst = std::min_element(attempt_.begin(), attempt_.end(),
                                          [](const StageTally& a, const StageTally& b) { return a.alive < b.alive; });
      row_.worstAlive = worst->alive;
      row_.worstStage = worst->stage + int64_t{1};
    }
    // Cleared after defeats too, so that the next attempt's worst stage is not taken from this
    // one.
    attempt_.clear();
  }

  // Shopping alone does not make a level started, so a run that ends right after a victory adds no
  // empty open row.
  bool Started() const { return row_.battles > 0 || row_.attempts > 0; }

  BalanceRow Close(const char* result) {
    row_.result = result;
    const int64_t balance = Balance();
    row_.coinsHeld = balance;
    // Coins come from kills and the result buttons only; kills are what is left.
    row_.coinsKills = balance - startBalance_ + row_.coinsOut - row_.coinsWin - row_.coinsDefeats;
    if (const PlayerArmy* army = SceneServices::Find<PlayerArmy>()) {
      row_.warriors = army->Count(kWarriorKind);
      row_.archers = army->Count(kArcherKind);
    }
    if (const Shop* shop = SceneServices::Find<Shop>()) {
      // As the shop's cards show them: level 1 before the first upgrade.
      row_.warriorLevel = shop->UpgradeLevel(kWarriorKind) + int64_t{1};
      row_.archerLevel = shop->UpgradeLevel(kArcherKind) + int64_t{1};
    }
    // If the shop cannot be looked at now, nextPrice stays empty.
    if (const std::optional<BuyingPolicy::ShopView> view = BuyingPolicy::Look(game_)) {
      const std::optional<int32_t> price = policy_.NextPrice(*view);
      row_.nextPrice = price ? std::optional<int64_t>(*price) : std::nullopt;
    }
    row_.interstitials = game_.AdNetwork().GetStats().interstitialsShown - startInterstitials_;
    // Whatever was not fighting counts as waiting; the clamp keeps a rounding error from giving a
    // negative time.
    row_.waitSeconds = std::max(0.0, Now() - startTime_ - row_.fightSeconds);
    return row_;
  }

 private:
  struct StageTally {
    int32_t stage = 0;
    double alive = 0;  // percent of the army that started the battle
  };

  double Now() { return game_.GetEngine().GetTime().time; }

  // The first time the tutorial points at the archer card: could the player pay for it then?
  void NoteTutorialArcher() {
    const Tutorial* tutorial = SceneServices::Find<Tutorial>();
    // At another step nothing is noted and the next trip asks again; the same holds when the
    // archer's card is not among the offers.
    if (!tutorial || tutorial->CurrentStep() != kTutorialArcherStep) return;
    const std::optional<BuyingPolicy::ShopView> view = BuyingPolicy::Look(game_);
    if (!view) return;
    for (const BuyingPolicy::Offer& offer : view->offers)
      if (std::string_view(offer.handler) == kArcherCard) {
        tutorialAsked_ = true;
        row_.tutorialArcher = view->balance >= offer.price ? 1 : 0;
      }
  }

  Game& game_;
  const BalancePolicy& policy_;
  BalanceRow row_;
  double startTime_ = 0;
  int64_t startBalance_ = 0;
  int startInterstitials_ = 0;
  bool tutorialAsked_ = false;
  // The battle under way.
  double battleStart_ = 0;
  engine::Ref<Stage> stage_;
  int32_t stageIndex_ = 0;
  int64_t armyAtStart_ = 0;
  int64_t enemiesAtStart_ = 0;
  std::vector<StageTally> attempt_;  // the battles of the attempt under way
};

}  // namespace

Game::StartResult BalanceRun::StartGame(const GameOptions& options, bool ads) {
  Game::StartResult started = Game::Start(options);
  if (!started.game || !ads) return started;
  // The mark is written into the save of a game already started, so the game has to restart to
  // come up with it. If the restart fails, the caller gets the error and no game.
  started.game->Save().SetInt(SaveKeys::kMonetisationMark, 1);
  if (std::string error = started.game->Restart(); !error.empty()) return {nullptr, std::move(error), {}};
  return started;
}

BalanceRun::Outcome BalanceRun::Play(int results, const ResultDone& resultDone, const RowDone& rowDone) {
  Outcome outcome;
  LevelRecorder recorder(game_, policy_);
  CampaignHooks hooks;
  // The hooks hold a reference to the recorder, which is declared before the campaign and so
  // outlives it.
  hooks.shop = [&recorder](Game&) { return recorder.GoShopping(); };
  hooks.battleStarted = [&recorder] { recorder.BattleStarted(); };
  hooks.battleOver = [&recorder](BattleState state) { recorder.BattleOver(state); };
  Campaign campaign(game_, std::move(hooks));
  auto close = [&](const char* result) {
    const BalanceRow row = recorder.Close(result);
    if (rowDone) rowDone(row);
    outcome.rows.push_back(row);
  };

  recorder.BeginLevel();
  int defeatsInRow = 0;
  while (outcome.results < results) {
    // One result per call, so that a row can be closed between a victory and the next level's
    // first trip. On an error that result is not counted, but the row so far is kept.
    const CampaignSummary played = campaign.Play(1);
    if (!played.error.empty()) {
      outcome.error = played.error;
      close(RowResult::kError);
      return outcome;
    }
    ++outcome.results;
    const bool won = played.won > 0;
    // Claimed has to precede close, or the row would miss its last attempt and the victory's worst
    // stage.
    recorder.Claimed(won);
    if (resultDone) resultDone(outcome.results);
    if (won) {
      close(RowResult::kWon);
      recorder.BeginLevel();
      // Only a victory resets the streak. As a defeat leaves the level unchanged, the streak stays
      // within one level.
      defeatsInRow = 0;
    } else if (++defeatsInRow >= kWallDefeats) {
      close(RowResult::kWall);
      return outcome;
    }
  }
  if (recorder.Started()) close(RowResult::kOpen);
  return outcome;
}

}  // namespace Qor::App
