/*
 * Drives the game with JSON command lines and checks the answers, through a session object in the
 * same process and through a child process fed on stdin. Most tests send a command, then read its
 * effect back with the state command, whose answer covers the clock, store, battle, panels, ads
 * and sounds. What a later start of the game should find is written into its save or earned by
 * play, and the restart command then brings it up from there. The sliced tests use Begin and
 * repeated Step calls in place of Handle and expect the same results. The online tests run a local
 * server that answers late, so real time matters there as well as game time.
 */
#include "app/drive_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "app/child_process.h"
#include "app/failing_save_game.h"
#include "content/game_sounds.h"
#include "content/purchases.h"
#include "content/unit_kinds.h"
#include "core/save_keys.h"
#include "economy/price_table.h"
#include "level/battle_controller.h"
#include "platform/audio.h"
#include "platform/http_server.h"
#include "platform/temp_dir.h"
#include "screens/main_menu.h"

namespace {

using nlohmann::json;

// Gives each test its own session on a game started with default options. The session owns the
// game, so tests reach it through GetGame.
class DriveSessionTest : public ::testing::Test {
 protected:
  DriveSessionTest() {
    auto started = Qor::Game::Start(Qor::GameOptions{});
    // A constructor cannot use the ASSERT macros, so a failed start is thrown. GoogleTest then
    // reports the test as failed without running its body on a null session.
    if (!started.game) throw std::runtime_error(started.error);
    session = std::make_unique<Qor::App::DriveSession>(std::move(started.game));
  }
  json Send(const std::string& line) { return session->Handle(line); }
  json State() { return Send(R"({"cmd":"state"})"); }
  // Sends a line that must be refused, and checks that the game did not move.
  std::string Refused(const std::string& line) {
    // The state includes the game clock, so the comparison below also catches a refused command
    // that let even one frame pass.
    const json before = State();
    const json answer = Send(line);
    EXPECT_EQ(answer["ok"], false) << line;
    EXPECT_EQ(State(), before) << "a refused command changed the game: " << line;
    // With no error text this gives an empty string, in which the callers' searches find nothing,
    // so they fail with a plain mismatch.
    return answer.value("error", "");
  }

  std::unique_ptr<Qor::App::DriveSession> session;
};

TEST_F(DriveSessionTest, StateDescribesTheFirstMenu) {
  const json s = State();
  EXPECT_EQ(s["ok"], true);
  for (const char* field : {"time", "scene_loads", "store", "balance", "level", "level_index", "stage", "stage_count",
                            "camera_offset", "battle", "army", "enemies_alive", "panels", "labels", "buttons", "tip",
                            "tutorial", "tutorial_step", "strip", "switch", "ads", "analytics", "save"})
    EXPECT_TRUE(s.contains(field)) << field;
  EXPECT_EQ(s["music"], "menu");
  // Equal sizes plus the check of each name below mean that the answer has no extra names either.
  ASSERT_EQ(s["sounds"].size(), Qor::Content::kSoundNames.size()) << "every sound of the bank, asked for or not";
  for (std::string_view name : Qor::Content::kSoundNames) EXPECT_TRUE(s["sounds"][std::string(name)].is_number_integer()) << name;
  EXPECT_TRUE(s["save"]["pending"].is_boolean());
  EXPECT_TRUE(s["save"]["error"].is_null());
  EXPECT_EQ(s["battle"], "idle");
  EXPECT_EQ(s["level"], 1);
  EXPECT_EQ(s["stage"], 0);
  EXPECT_EQ(s["balance"], Qor::PriceTable::kStartingMoney);
  EXPECT_EQ(s["store"]["Coins"], Qor::PriceTable::kStartingMoney);
  // A new player's army, one member per kind.
  json army = {{"alive", 2}, {"spawned", 2}};
  // The counts per kind come from the table, but the two totals above are written out. A change to
  // the starting counts that alters their sum has to change the 2 as well.
  for (const Qor::UnitKind& kind : Qor::Content::kUnitKinds) army[kind.plural] = kind.countWhenAbsent;
  EXPECT_EQ(s["army"], army);
  EXPECT_EQ(s["panels"]["Menu"], true);
  EXPECT_EQ(s["panels"]["Victory"], false);
  EXPECT_EQ(s["labels"]["LevelLabel"], (json{{"text", "Level 1"}, {"visible", true}}));
  EXPECT_EQ(s["labels"]["BuyWarrior.Price"]["text"], "10");
  EXPECT_EQ(s["buttons"]["StartBattleButton"], (json{{"visible", true}, {"interactable", true}, {"ad_icon", false}}));
  EXPECT_EQ(s["buttons"]["WinButton"]["visible"], false);
  EXPECT_TRUE(s["tip"].is_null());
  EXPECT_EQ(s["tutorial"], (json{{"present", true}, {"step", 0}, {"pointer_visible", true}}));
  // The strip has one entry per stage. Entry 0 is the current one here and turns to passed once
  // that stage is cleared, which the until test checks.
  EXPECT_EQ(s["strip"].size(), s["stage_count"].get<size_t>());
  EXPECT_EQ(s["strip"][0], (json{{"passed", false}, {"current", true}}));
  for (const char* field : {"enabled", "initialised", "banner_visible", "banner_shows", "interstitials_shown",
                            "rewarded_shown", "reward_pending", "showing", "ready"})
    EXPECT_TRUE(s["ads"].contains(field)) << "ads." << field;
  EXPECT_EQ(s["ads"]["ready"], (json{{"banner", false}, {"rewarded", false}, {"interstitial", false}}));
  EXPECT_EQ(s["ads"]["enabled"], false);
  EXPECT_TRUE(s["ads"]["showing"].is_null());
  EXPECT_EQ(s["analytics"], (json{{"inits", 0}, {"activations", 0}}));
}

TEST_F(DriveSessionTest, PressesKeysAndTimeActAsAPlayersWould) {
  // Too few coins: the press is taken and the shop answers with its tip.
  EXPECT_EQ(Send(R"({"cmd":"press","button":"BuyWarrior"})")["ok"], true);
  EXPECT_EQ(State()["tip"], "No coins!");
  // A second and a half outlasts the tip, so the next state shows none.
  EXPECT_EQ(Send(R"({"cmd":"advance","seconds":1.5})")["ok"], true);
  EXPECT_TRUE(State()["tip"].is_null());

  EXPECT_EQ(Send(R"({"cmd":"key","key":"E"})")["ok"], true);
  // The exact sum also shows that the purchase turned down above took no coins.
  EXPECT_EQ(State()["balance"], Qor::PriceTable::kStartingMoney + Qor::MainMenu::kDevelopmentCoins);

  // Each refusal is matched by a fragment of its message, enough to tell the reasons apart without
  // fixing the whole wording.
  EXPECT_NE(Refused(R"({"cmd":"press","button":"Jump"})").find("no button"), std::string::npos);
  EXPECT_NE(Refused(R"({"cmd":"press","button":"WinButton"})").find("hidden"), std::string::npos);
  // A time over the limit is refused outright and not cut down to 3600 seconds: Refused would see
  // the clock move.
  EXPECT_NE(Refused(R"({"cmd":"advance","seconds":7200})").find("3600"), std::string::npos);
  Refused("not json");

  const double before = State()["time"];
  const json advanced = Send(R"({"cmd":"advance","seconds":2})");
  // Two seconds are 120 frames of 1/60 s. The tolerance of 0.001 is far below one frame (about
  // 0.0167), so a single frame too many or too few fails.
  EXPECT_NEAR(advanced["time"].get<double>() - before, 2.0, 1e-3);

  ASSERT_EQ(Send(R"({"cmd":"press","button":"StartBattleButton"})")["ok"], true);
  EXPECT_EQ(State()["battle"], "running");
  EXPECT_EQ(State()["panels"]["Menu"], false);
  // The menu panel went away with the first press, so the same button cannot start a second battle
  // over the running one.
  Refused(R"({"cmd":"press","button":"StartBattleButton"})");
}

TEST_F(DriveSessionTest, UntilRunsToTheConditionOrTheLimit) {
  // Running into the limit is not an error: the answer is still ok, and only its reached field
  // tells that the condition did not come.
  const json notYet = Send(R"({"cmd":"until","what":"victory","max_seconds":1})");
  EXPECT_EQ(notYet["ok"], true);
  EXPECT_EQ(notYet["reached"], false);
  // The session has run nothing before this, so its clock should stand at the limit itself. The
  // 0.02 leaves room for one frame of 1/60 s.
  EXPECT_NEAR(notYet["time"].get<double>(), 1.0, 0.02);

  // Giving up counts as done. The condition is reached here although the switch never came on,
  // after three requests.
  EXPECT_EQ(Send(R"({"cmd":"until","what":"switch_done","max_seconds":10})")["reached"], true);
  EXPECT_EQ(State()["switch"], (json{{"state", "gave_up"}, {"requests", 3}}));

  ASSERT_EQ(Send(R"({"cmd":"press","button":"StartBattleButton"})")["ok"], true);
  // This condition holds for a win as well as a loss, so the test follows whichever came and
  // checks what belongs to it.
  ASSERT_EQ(Send(R"({"cmd":"until","what":"battle_over","max_seconds":120})")["reached"], true);
  const json over = State();
  EXPECT_TRUE(over["battle"] == "cleared" || over["battle"] == "lost") << over["battle"];
  if (over["battle"] == "cleared") {
    // Clearing one stage does not win the level. The menu returns for the next stage, whose index
    // counts from 0, so the second stage reads 1 in the state and in the store.
    ASSERT_EQ(Send(R"({"cmd":"until","what":"menu","max_seconds":30})")["reached"], true);
    const json next = State();
    EXPECT_EQ(next["battle"], "idle");
    EXPECT_EQ(next["stage"], 1);
    EXPECT_EQ(next["store"]["CurrentStage"], 1);
    EXPECT_EQ(next["strip"][0], (json{{"passed", true}, {"current", false}}));
    EXPECT_EQ(next["camera_offset"][2], 7.0);
  } else {
    EXPECT_EQ(over["army"]["alive"], 0);
    // The defeat panel may come a little after the last of the army falls, hence the short wait.
    EXPECT_EQ(Send(R"({"cmd":"until","what":"defeat","max_seconds":2})")["reached"], true);
  }
}

TEST_F(DriveSessionTest, AdsAreAnsweredAndBlockPressesWhileUp) {
  EXPECT_NE(Refused(R"({"cmd":"ad","action":"complete"})").find("no ad is showing"), std::string::npos);

  // Monetisation from the stored mark, in a new process on the same save.
  session->GetGame().Save().SetInt(Qor::SaveKeys::kMonetisationMark, 1);
  ASSERT_EQ(Send(R"({"cmd":"advance","seconds":0.1})")["ok"], true);
  ASSERT_EQ(Send(R"({"cmd":"restart"})")["ok"], true);
  json s = State();
  EXPECT_EQ(s["scene_loads"], 1);
  // The old clock stood at about 0.1 after the advance before the restart, so a smaller value
  // shows that time began again.
  EXPECT_LT(s["time"].get<double>(), 0.1);
  EXPECT_EQ(s["ads"]["enabled"], true);
  EXPECT_EQ(s["ads"]["initialised"], true);
  EXPECT_EQ(s["analytics"]["activations"], 1);
  EXPECT_EQ(s["switch"]["state"], "on");
  EXPECT_EQ(s["buttons"]["UpgradeWarriors"]["ad_icon"], true);

  // Lets the rewarded video become ready. Without one the press would bring up no ad, as the
  // unready case further down shows.
  ASSERT_EQ(Send(R"({"cmd":"advance","seconds":2})")["ok"], true);
  EXPECT_EQ(State()["ads"]["ready"]["rewarded"], true);
  ASSERT_EQ(Send(R"({"cmd":"press","button":"UpgradeWarriors"})")["ok"], true);
  // A limit of 0 leaves no time to wait, so the ad must already be up when the press has been
  // answered.
  EXPECT_EQ(Send(R"({"cmd":"until","what":"ad_showing","max_seconds":0})")["reached"], true);
  s = State();
  EXPECT_EQ(s["ads"]["showing"], "rewarded");
  EXPECT_EQ(s["ads"]["reward_pending"], true);
  // The text is kept so that the key refusals below can be compared with it word for word.
  const std::string pressRefused = Refused(R"({"cmd":"press","button":"BuyArcher"})");
  EXPECT_NE(pressRefused.find("an ad is showing"), std::string::npos);
  // The ad takes the keyboard as it takes presses: the coin key adds nothing under a video.
  EXPECT_EQ(Refused(R"({"cmd":"key","key":"E"})"), pressRefused);
  EXPECT_EQ(Refused(R"({"cmd":"key","key":"Escape","hold":1})"), pressRefused);

  ASSERT_EQ(Send(R"({"cmd":"ad","action":"complete"})")["ok"], true);
  EXPECT_TRUE(State()["ads"]["showing"].is_null());
  // The reward is looked for after 0.6 s, not at the moment the video completes. The closed-early
  // case waits just as long, so a reward granted there by mistake would have had time to show.
  ASSERT_EQ(Send(R"({"cmd":"advance","seconds":0.6})")["ok"], true);
  s = State();
  EXPECT_EQ(s["store"]["WarriorLevel"], 1);
  EXPECT_EQ(s["ads"]["reward_pending"], false);
  EXPECT_EQ(s["ads"]["rewarded_shown"], 1);

  // Without a video to show, the upgrade grants nothing and no overlay comes up.
  ASSERT_EQ(Send(R"({"cmd":"ad","action":"unready","format":"rewarded"})")["ok"], true);
  EXPECT_EQ(State()["ads"]["ready"]["rewarded"], false);
  ASSERT_EQ(Send(R"({"cmd":"press","button":"UpgradeArchers"})")["ok"], true);
  s = State();
  EXPECT_TRUE(s["ads"]["showing"].is_null());
  // A level that was never granted may be missing from the store or stored as 0, and both count as
  // no upgrade.
  EXPECT_FALSE(s["store"].contains("ArcherLevel") && s["store"]["ArcherLevel"] != 0);

  // Closed early: no reward.
  ASSERT_EQ(Send(R"({"cmd":"ad","action":"ready","format":"rewarded"})")["ok"], true);
  ASSERT_EQ(Send(R"({"cmd":"advance","seconds":1.5})")["ok"], true);
  ASSERT_EQ(Send(R"({"cmd":"press","button":"UpgradeArchers"})")["ok"], true);
  ASSERT_EQ(Send(R"({"cmd":"ad","action":"close"})")["ok"], true);
  ASSERT_EQ(Send(R"({"cmd":"advance","seconds":0.6})")["ok"], true);
  // Reads a missing level as 0, for the same reason as above.
  EXPECT_EQ(State()["store"].value("ArcherLevel", 0), 0);
}

// Adds starting from chosen save values and playing a whole level to the fixture.
class DriveSoundTest : public DriveSessionTest {
 protected:
  void RestartWith(std::initializer_list<std::pair<const char*, int>> values) {
    // The values are only set here. The restart stores whatever is still pending before it starts
    // again, so no frame has to run in between.
    for (const auto& [key, value] : values) session->GetGame().Save().SetInt(key, value);
    // A fatal failure leaves only this helper, not the test that called it, so the test would go
    // on with the game it had.
    ASSERT_EQ(Send(R"({"cmd":"restart"})")["ok"], true);
  }
  // Starts every battle of the level until it is won or lost; the state at its panel.
  json PlayTheLevel(const char* outcome) {
    // Goes round once per stage and leaves at the first battle that does not end as cleared: a
    // loss, or the win of the last stage. A level of more than ten stages would run out of rounds
    // and fail at the outcome check. EXPECT is used throughout because ASSERT needs a function
    // that returns void.
    for (int battle = 0; battle < 10; ++battle) {
      EXPECT_EQ(State()["music"], "menu") << "the menu loop under the menu";
      EXPECT_EQ(Send(R"({"cmd":"press","button":"StartBattleButton"})")["ok"], true);
      EXPECT_EQ(State()["music"], "battle");
      EXPECT_EQ(Send(R"({"cmd":"until","what":"battle_over","max_seconds":300})")["reached"], true);
      if (State()["battle"] != "cleared") break;
      EXPECT_EQ(Send(R"({"cmd":"until","what":"menu","max_seconds":30})")["reached"], true);
    }
    // The outcome is put last in the line so that it only needs the closing quote and brace after
    // it. The panel has 5 seconds to appear after the last battle.
    EXPECT_EQ(Send(std::string(R"({"cmd":"until","max_seconds":5,"what":")") + outcome + "\"}")["reached"], true) << outcome;
    return State();
  }
};

TEST_F(DriveSoundTest, MusicAndSoundCountsThroughAVictoryAndADefeat) {
  // Level 1 against an army at the cap: a victory.
  RestartWith({{Qor::SaveKeys::kWarriorCount, 40}, {Qor::SaveKeys::kArcherCount, 15}});
  json s = State();
  for (const auto& [name, plays] : s["sounds"].items()) EXPECT_EQ(plays, 0) << name << ": counts start again at a restart";
  const int balance = s["balance"];
  s = PlayTheLevel("victory");
  // This refers into s, so it must not be read once s is assigned again for the second level.
  const json& sounds = s["sounds"];
  EXPECT_EQ(s["music"], "menu") << "the menu loop comes in under the jingle";
  EXPECT_EQ(sounds["victory"], 1);
  EXPECT_EQ(sounds["defeat"], 0);
  // The kills are worked out from the coins earned, which holds because nothing is bought during
  // the level. A balance that grew by twelve times the coins per kill means 12 kills.
  const int kills = (s["balance"].get<int>() - balance) / Qor::BattleController::kCoinsPerKill;
  EXPECT_GT(kills, 0);
  EXPECT_EQ(sounds["coin"], kills) << "each kill asks for its coins once";
  EXPECT_GE(sounds["death"], kills) << "every enemy falls with a sound, and so do ours";
  EXPECT_GT(sounds["hit"], 0);
  EXPECT_GT(sounds["bow"], 0);

  // The reload that ends the level keeps the music going and the counts of this process.
  const int loads = s["scene_loads"];
  // The scene is loaded again in a frame after the press, so 0.1 s passes before the load count is
  // read, and it must have gone up by exactly one.
  ASSERT_EQ(Send(R"({"cmd":"press","button":"WinButton"})")["ok"], true);
  ASSERT_EQ(Send(R"({"cmd":"advance","seconds":0.1})")["ok"], true);
  json next = State();
  EXPECT_EQ(next["scene_loads"], loads + 1);
  EXPECT_EQ(next["music"], "menu");
  EXPECT_EQ(next["sounds"]["victory"], 1);
  EXPECT_EQ(next["sounds"]["coin"], kills);

  // Two of ours against a late level: a defeat, in a new process.
  RestartWith({{Qor::SaveKeys::kWarriorCount, 1}, {Qor::SaveKeys::kArcherCount, 1}, {Qor::SaveKeys::kCompletedLevels, 60}});
  // Sixty completed levels put the player on level 61, since none completed is level 1.
  s = PlayTheLevel("defeat");
  EXPECT_EQ(s["music"], "menu");
  EXPECT_EQ(s["sounds"]["defeat"], 1);
  EXPECT_EQ(s["sounds"]["victory"], 0);
  // The whole army has to fall for a defeat, so there are at least as many death sounds as members
  // spawned. Enemies that fell add to the count.
  EXPECT_GE(s["sounds"]["death"], s["army"]["spawned"]) << "ours fall with a sound";
  ASSERT_EQ(Send(R"({"cmd":"press","button":"LoseButton"})")["ok"], true);
  ASSERT_EQ(Send(R"({"cmd":"advance","seconds":0.1})")["ok"], true);
  EXPECT_EQ(State()["music"], "menu");
}

TEST_F(DriveSoundTest, MuteIsStoredAndTheMKeyIsTheOneAnAdLetsThrough) {
  EXPECT_FALSE(State()["store"].contains("Muted")) << "nothing stored before the player chooses";
  // In each round the key mutes and the button unmutes, so both act on the same stored value, and
  // the second round starts from where the first did.
  for (const char* key : {"M", "m"}) {
    ASSERT_EQ(Send(std::string(R"({"cmd":"key","key":")") + key + "\"}")["ok"], true) << key;
    EXPECT_EQ(State()["store"]["Muted"], 1) << key;
    // Audio is asked directly too, so that the stored value and the setting in force cannot drift
    // apart unnoticed.
    EXPECT_TRUE(qor::engine::Audio::Muted());
    ASSERT_EQ(Send(R"({"cmd":"press","button":"ToggleMute"})")["ok"], true);
    EXPECT_EQ(State()["store"]["Muted"], 0);
    EXPECT_FALSE(qor::engine::Audio::Muted());
  }
  // Muted, the game stays muted in a new process, and the sounds are still counted.
  ASSERT_EQ(Send(R"({"cmd":"press","button":"ToggleMute"})")["ok"], true);
  // One restart serves two ends: the mute has to come back from the save, and the mark turns on
  // the ads that the video part below needs.
  RestartWith({{Qor::SaveKeys::kMonetisationMark, 1}});
  EXPECT_TRUE(qor::engine::Audio::Muted());
  EXPECT_EQ(State()["store"]["Muted"], 1);
  ASSERT_EQ(Send(R"({"cmd":"press","button":"BuyWarrior"})")["ok"], true);
  EXPECT_GT(State()["sounds"]["click"], 0);

  // Under a video the music steps back; the M key reaches the game, the other keys and the
  // mute button do not.
  ASSERT_EQ(Send(R"({"cmd":"advance","seconds":2})")["ok"], true);
  // The baseline: without this check, music already ducked before the ad would go unnoticed.
  EXPECT_FALSE(qor::engine::Audio::MusicDucked());
  ASSERT_EQ(Send(R"({"cmd":"press","button":"UpgradeWarriors"})")["ok"], true);
  ASSERT_EQ(Send(R"({"cmd":"until","what":"ad_showing","max_seconds":0})")["reached"], true);
  EXPECT_TRUE(qor::engine::Audio::MusicDucked());
  const std::string adError = Refused(R"({"cmd":"key","key":"E"})");
  EXPECT_NE(adError.find("an ad is showing"), std::string::npos);
  EXPECT_EQ(Refused(R"({"cmd":"press","button":"ToggleMute"})"), adError);
  // The game is still muted here, so one press that gets through must turn the stored 1 into 0.
  ASSERT_EQ(Send(R"({"cmd":"key","key":"M"})")["ok"], true);
  EXPECT_EQ(State()["store"]["Muted"], 0);
  EXPECT_FALSE(qor::engine::Audio::Muted());
  ASSERT_EQ(Send(R"({"cmd":"ad","action":"complete"})")["ok"], true);
  EXPECT_FALSE(qor::engine::Audio::MusicDucked());
  EXPECT_EQ(State()["music"], "menu");

  // Sent once the ad is gone, since under an ad this key would be refused for the ad and not for
  // being unknown.
  EXPECT_NE(Refused(R"({"cmd":"key","key":"Q"})").find("unknown key"), std::string::npos);
}

TEST_F(DriveSessionTest, RestartKeepsTheSaveAndQuitEndsTheSession) {
  // The starting coins do not cover a warrior, so the coin key has to come first.
  ASSERT_EQ(Send(R"({"cmd":"key","key":"E"})")["ok"], true);
  ASSERT_EQ(Send(R"({"cmd":"press","button":"BuyWarrior"})")["ok"], true);
  ASSERT_EQ(Send(R"({"cmd":"restart"})")["ok"], true);
  const json s = State();
  EXPECT_EQ(s["store"]["WarriorsBought"], 1);
  EXPECT_EQ(s["army"]["warriors"], 3);
  // The first purchase costs the base price. With the 10 shown on the label, 1445 - 10 = 1435 must
  // come back from the save.
  EXPECT_EQ(s["balance"], Qor::PriceTable::kStartingMoney + Qor::MainMenu::kDevelopmentCoins - Qor::Content::kStandardPrice.basePrice);

  EXPECT_EQ(Send(R"({"cmd":"quit"})")["ok"], true);
  EXPECT_TRUE(session->Finished());
  EXPECT_EQ(session->ExitCode(), 0);
  // A finished session still answers, with a refusal, so a caller that sends one line too many
  // gets a reply.
  EXPECT_EQ(Send(R"({"cmd":"state"})")["ok"], false);
}

// Frames do nothing once the game halted (a level that cannot be laid out): the session ends
// with the reason and a failing exit code, rather than answering as if time passed.
TEST_F(DriveSessionTest, AHaltedGameEndsTheSessionWithItsReason) {
  // Shows that the same command works before the halt, so the failure below comes from the halt
  // alone.
  ASSERT_EQ(Send(R"({"cmd":"advance","seconds":1})")["ok"], true);
  session->GetGame().GetEngine().Halt("level 2 on stage look 'desert' cannot be laid out");
  // The whole answer is compared: the reason follows a fixed opening word for word, and no time is
  // reported.
  EXPECT_EQ(Send(R"({"cmd":"advance","seconds":1})"),
            (json{{"ok", false}, {"error", "the game cannot go on: level 2 on stage look 'desert' cannot be laid out"}}));
  EXPECT_TRUE(session->Finished());
  EXPECT_EQ(session->ExitCode(), 1);
  EXPECT_EQ(Send(R"({"cmd":"state"})")["ok"], false);
}

TEST(DriveSessionOnAFailingDisk, RestartWaitsUntilTheProgressIsSaved) {
  // Declared before the session so that it is destroyed after it. The session's game saves through
  // this object's disk and reads its clock.
  test::FailingSaveGame failing;
  Qor::App::DriveSession session(std::move(failing.Game()));
  const auto send = [&session](const char* line) { return session.Handle(line); };
  failing.Disk().FailWrites(SQLITE_FULL);
  // The key succeeds on the failing disk because the coins count in memory at once. Only storing
  // them is held up.
  ASSERT_EQ(send(R"({"cmd":"key","key":"E"})")["ok"], true);

  const json refused = send(R"({"cmd":"restart"})");
  EXPECT_EQ(refused["ok"], false);
  EXPECT_NE(refused.value("error", "").find("not saved"), std::string::npos) << refused;
  EXPECT_FALSE(session.Finished()) << "the game goes on with its values";
  EXPECT_EQ(send(R"({"cmd":"state"})")["balance"], 5 + 1440);

  failing.Disk().Heal();
  // The test never moves the save's retry clock, so the restart must write by itself and not wait
  // for the next retry.
  ASSERT_EQ(send(R"({"cmd":"restart"})")["ok"], true) << "a restart stores what is pending first";
  EXPECT_EQ(send(R"({"cmd":"state"})")["store"]["Coins"], 5 + 1440);
}

// A session on a game that asks a local switch which answers "on" after `delaySeconds`.
struct SlowSwitch {
  // Port 0 lets the system pick a free port, which is read back for the URL. A failure leaves the
  // session empty and its reason in error, so a test must check the session before using it.
  explicit SlowSwitch(double delaySeconds)
      : server(qor::engine::HttpServer::Start(0, [delaySeconds](const qor::engine::HttpRequest&) {
          qor::engine::HttpReply reply;
          reply.body = R"({"appName":"qor","version":"1.0","openAd":true})";
          // The delay is captured by value, since the handler is called after the constructor's
          // argument is gone.
          reply.delaySeconds = delaySeconds;
          return reply;
        })) {
    if (!server) {
      error = "the local switch server did not start";
      return;
    }
    Qor::GameOptions options;
    options.online = true;
    options.switchUrl = "http://127.0.0.1:" + std::to_string(server->Port()) + "/switch/{}";
    // Well above the delays the tests use, so a slow answer is not taken for a failed request and
    // the count stays at 1.
    options.switchTimeoutSeconds = 5;
    auto started = Qor::Game::Start(options);
    if (!started.game) {
      error = started.error;
      return;
    }
    session.emplace(std::move(started.game));
  }
  // Declared before the session, so it is destroyed after it and still stands while the game with
  // its request goes away.
  std::unique_ptr<qor::engine::HttpServer> server;
  std::optional<Qor::App::DriveSession> session;
  std::string error;
};

TEST(DriveSessionOnline, ARequestInFlightGetsWallTimeAsGameTimePasses) {
  // A switch that takes 0.5 s to answer: three seconds of game time must give it those 0.5 s.
  SlowSwitch slow(0.5);
  ASSERT_TRUE(slow.session) << slow.error;
  Qor::App::DriveSession& session = *slow.session;
  // Three seconds are 180 frames, which would be computed long before the answer arrives if they
  // ran flat out. The half second is covered by about 30 frames that each wait out their length in
  // real time.
  const json answer = session.Handle(R"({"cmd":"until","what":"switch_done","max_seconds":3})");
  EXPECT_EQ(answer["reached"], true);
  const json state = session.Handle(R"({"cmd":"state"})");
  EXPECT_EQ(state["switch"], (json{{"state", "on"}, {"requests", 1}}));
  EXPECT_EQ(state["ads"]["enabled"], true);
}

// A page takes its answers in slices of frames, giving the browser its turn between them: the
// answers must be the ones the whole command gives at once, refusals and the end included.
TEST(DriveSessionInSteps, SlicedCommandsAnswerAsWholeOnes) {
  // Later answers depend on earlier lines, so the order is part of the test. It mixes refusals, a
  // condition that may time out, a value of the wrong type, a restart, and a line sent after quit.
  const std::vector<std::string> lines = {
      R"({"cmd":"key","key":"E"})",
      R"({"cmd":"advance","seconds":0.5})",
      R"({"cmd":"press","button":"BuyArcher"})",
      R"({"cmd":"press","button":"NoSuchButton"})",
      R"({"cmd":"press","button":"StartBattleButton"})",
      R"({"cmd":"until","what":"battle_over","max_seconds":120})",
      R"({"cmd":"until","what":"victory","max_seconds":0.5})",
      R"({"cmd":"advance","seconds":"soon"})",
      R"({"cmd":"state"})",
      R"({"cmd":"restart"})",
      R"({"cmd":"state"})",
      R"({"cmd":"quit"})",
      R"({"cmd":"state"})",
  };
  auto start = [] {
    auto started = Qor::Game::Start(Qor::GameOptions{});
    if (!started.game) throw std::runtime_error(started.error);
    return std::make_unique<Qor::App::DriveSession>(std::move(started.game));
  };
  // One game at a time in a process: the whole run first, then the sliced one from the same start.
  std::vector<json> expected;
  {
    // The inner scope ends this session and its game before the sliced one starts.
    auto whole = start();
    for (const std::string& line : lines) expected.push_back(whole->Handle(line));
  }
  auto sliced = start();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    sliced->Begin(line);
    std::optional<json> answer;
    int steps = 0;
    // Step gives nothing while the command has frames left and the answer once it is done, so
    // steps counts only the slices that ended without one.
    while (!(answer = sliced->Step(7))) {
      ASSERT_FALSE(sliced->WaitingOnNetwork()) << "an offline game never waits on the network";
      // Keeps a command that never ends from hanging the test. The longest one here, 120 s, is
      // 7200 frames, or about 1030 slices of seven.
      ASSERT_LT(++steps, 100000) << line;
    }
    EXPECT_EQ(*answer, expected[i]) << line;
    // Half a second of frames is more than one slice of seven.
    if (line.find("0.5}") != std::string::npos && line.find("advance") != std::string::npos) {
      // The advance of 0.5 s is 30 frames, so four slices of seven (28 frames) come back empty
      // before the answer. Both searches are needed because the until line for victory ends in
      // 0.5} too and may be answered at once.
      EXPECT_GT(steps, 0) << line;
    }
  }
  EXPECT_TRUE(sliced->Finished());
}

// In steps, a frame that would wait on the switch's request stops the slice before it, and the
// caller's wait stands for the one Handle makes: the request still gets its wall time.
TEST(DriveSessionOnline, InStepsARequestInFlightStopsTheSliceForTheCallersWait) {
  SlowSwitch slow(0.3);
  ASSERT_TRUE(slow.session) << slow.error;
  Qor::App::DriveSession& session = *slow.session;
  session.Begin(R"({"cmd":"until","what":"switch_done","max_seconds":3})");
  int waits = 0;
  std::optional<json> answer;
  // A slice of 1000 frames is longer than the whole limit of 3 s (180 frames), so only the pending
  // request can make it end without an answer.
  while (!(answer = session.Step(1000))) {
    ASSERT_TRUE(session.WaitingOnNetwork()) << "a slice of 1000 frames ended early with no reason";
    ++waits;
    // Stands for one frame of real time. Without it the loop could spin through its steps without
    // giving the server time to answer.
    std::this_thread::sleep_for(std::chrono::duration<double>(Qor::Game::kFrameSeconds));
  }
  EXPECT_EQ((*answer)["reached"], true);
  // A sleep may last longer than asked, which makes for fewer waits, so 10 is required and not the
  // full 18.
  EXPECT_GE(waits, 10) << "0.3 s of answer is some 18 frames of 1/60 s";
  EXPECT_EQ(session.Handle(R"({"cmd":"state"})")["switch"], (json{{"state", "on"}, {"requests", 1}}));
}

// As a script runs it: lines on stdin, one answer line each on stdout, in order.
TEST(DriveProcess, AnswersEachLineAndEndsAtQuitOrEndOfInput) {
  struct Run {
    std::vector<std::string> lines;
    std::vector<bool> answersOk;  // one per answered line
  };
  // The first run has six lines but four answers: the empty line gets none, "oops" is refused, and
  // the line after quit comes too late. The other two runs end when their input does.
  const Run runs[] = {
      {{R"({"cmd":"state"})", "", "oops", R"({"cmd":"press","button":"StartBattleButton"})", R"({"cmd":"quit"})",
        R"({"cmd":"state"})"},
       {true, false, true, true}},
      {{R"({"cmd":"advance","seconds":1})", R"({"cmd":"until","what":"menu"})"}, {true, true}},
      // An overlong line is refused as one line; the session goes on.
      {{std::string(300000, 'x'), R"({"cmd":"state"})"}, {false, true}},
  };
  for (const Run& run : runs) {
    qor::test::ChildProcess child({QOR_EXE, "drive", "--seed", "3"});
    ASSERT_TRUE(child.Started());
    // Each answer arrives before the next line is sent: answers are flushed one by one.
    size_t answered = 0;
    for (const std::string& line : run.lines) {
      // The result is checked only for lines that expect an answer, because a write after quit may
      // find the process already gone.
      const bool written = child.Write(line + "\n");
      if (line.empty() || answered == run.answersOk.size()) continue;
      ASSERT_TRUE(written);
      const auto answer = child.ReadLine();
      ASSERT_TRUE(answer) << "no answer to " << line;
      // Parsing without exceptions turns a malformed answer into a value that is not an object, so
      // the next check fails and prints it.
      const json parsed = json::parse(*answer, nullptr, false);
      ASSERT_TRUE(parsed.is_object()) << *answer;
      EXPECT_EQ(parsed["ok"], run.answersOk[answered]) << *answer;
      ++answered;
    }
    child.CloseStdin();
    EXPECT_FALSE(child.ReadLine(5)) << "an answer after the session ended";
    // Quit and the end of input both count as a normal end, even after refused lines.
    EXPECT_EQ(child.Wait(), 0);
  }
}

TEST(DriveProcess, FailsAtOnceWhenTheGameCannotStart) {
  qor::test::TempDir dir;  // a folder where the save file should be
  qor::test::ChildProcess child({QOR_EXE, "drive", "--save", dir.Path().string()});
  ASSERT_TRUE(child.Started());
  // The result is not checked, since the child may have ended before the line is written.
  child.Write("{\"cmd\":\"state\"}\n");
  child.CloseStdin();
  EXPECT_FALSE(child.ReadLine(10)) << "no answers without a game";
  EXPECT_EQ(child.Wait(), 1);
}

}  // namespace
