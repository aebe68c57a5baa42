/*
 * Feeds made-up window events through WindowInput into the engine's input and checks the taps and
 * keys that come out. The first tests use a bare Input and call BeginFrame themselves, so they
 * control exactly which frame sees a key. The last starts a whole game, brings up a rewarded video
 * and sends keys by the same route, watching the balance to see whether they reached the game. A
 * WindowInput has to live across batches, because a press and its release may arrive in different
 * ones.
 */
#include "app/window_input.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "app/game.h"
#include "app/game_probe.h"
#include "core/save_keys.h"
#include "platform/audio.h"

namespace {

namespace engine = qor::engine;
using engine::gfx::WindowEvent;
using Qor::App::WindowInput;

// An event carries a position and a key name; each helper fills the one its kind needs and leaves
// the other empty.
WindowEvent Pointer(WindowEvent::Kind kind, float x, float y) { return {kind, {x, y}, {}}; }
WindowEvent Key(WindowEvent::Kind kind, const char* name) { return {kind, {}, name}; }

// The shaky case ends 10 across and 12 down from the press, about 15.6 away, and still counts; the
// drag ends 60 away and does not. The tap is reported at the press, so a slight slip does not move
// it to a neighbouring button.
TEST(WindowInput, PressAndReleaseNearOnePointIsATapWhereThePressWas) {
  struct Case {
    const char* what;
    engine::Vec2 down, up;
    bool tap;
  };
  const Case cases[] = {
      {"still", {100, 200}, {100, 200}, true},
      {"a little shaky", {100, 200}, {110, 212}, true},
      {"dragged away", {100, 200}, {100, 260}, false},
  };
  for (const Case& c : cases) {
    WindowInput windowInput;
    engine::Input input;
    const WindowEvent events[] = {Pointer(WindowEvent::Kind::PointerDown, c.down.x, c.down.y),
                                  Pointer(WindowEvent::Kind::PointerMove, c.up.x, c.up.y),
                                  Pointer(WindowEvent::Kind::PointerUp, c.up.x, c.up.y)};
    windowInput.Apply(events, input);
    const auto taps = input.TakeTaps();
    ASSERT_EQ(taps.size(), c.tap ? 1u : 0u) << c.what;
    if (c.tap) {
      EXPECT_EQ(taps[0], c.down) << c.what;
    }
  }
}

// The same WindowInput takes all three batches: the stray release must leave nothing behind, and
// the press must be remembered until its release arrives in a later call.
TEST(WindowInput, ReleaseWithoutPressAndPressInOneBatchReleaseInTheNext) {
  WindowInput windowInput;
  engine::Input input;
  const WindowEvent strayUp[] = {Pointer(WindowEvent::Kind::PointerUp, 5, 5)};
  windowInput.Apply(strayUp, input);
  EXPECT_TRUE(input.TakeTaps().empty()) << "a release whose press went to another window";
  const WindowEvent down[] = {Pointer(WindowEvent::Kind::PointerDown, 50, 60)};
  windowInput.Apply(down, input);
  EXPECT_TRUE(input.TakeTaps().empty()) << "buttons act on release";
  const WindowEvent up[] = {Pointer(WindowEvent::Kind::PointerUp, 52, 61)};
  windowInput.Apply(up, input);
  EXPECT_EQ(input.TakeTaps().size(), 1u);
}

TEST(WindowInput, KeysGoDownOnceAndStayHeldUntilReleased) {
  WindowInput windowInput;
  engine::Input input;
  const WindowEvent down[] = {Key(WindowEvent::Kind::KeyDown, "E")};
  windowInput.Apply(down, input);
  // BeginFrame marks the frame boundary. The first one after the event shows the key as down; the
  // next shows it as held but no longer down.
  input.BeginFrame(1.0);
  EXPECT_TRUE(input.KeyDown(engine::Key::E));
  input.BeginFrame(1.5);
  EXPECT_FALSE(input.KeyDown(engine::Key::E)) << "down in one frame only";
  EXPECT_TRUE(input.KeyHeld(engine::Key::E));
  const WindowEvent up[] = {Key(WindowEvent::Kind::KeyUp, "E")};
  windowInput.Apply(up, input);
  input.BeginFrame(2.0);
  EXPECT_FALSE(input.KeyHeld(engine::Key::E));

  // Down and up between two frames: it still goes down once, and is not left held.
  const WindowEvent tap[] = {Key(WindowEvent::Kind::KeyDown, "Escape"), Key(WindowEvent::Kind::KeyUp, "Escape")};
  // Both events arrive before any frame begins, so the release must not wipe out the press: the
  // coming frame still sees it go down, and the one after finds it free.
  windowInput.Apply(tap, input);
  input.BeginFrame(3.0);
  EXPECT_TRUE(input.KeyDown(engine::Key::Escape));
  input.BeginFrame(3.1);
  EXPECT_FALSE(input.KeyHeld(engine::Key::Escape));
  windowInput.Apply(tap, input);
  input.BeginFrame(3.2);
  EXPECT_TRUE(input.KeyDown(engine::Key::Escape)) << "so the next press counts";

  EXPECT_FALSE(WindowInput::KeyFor("Q").has_value()) << "keys the game does not use are ignored";
  // The window's name for a key can differ from the engine's: Return becomes Enter.
  EXPECT_EQ(WindowInput::KeyFor("Return"), engine::Key::Enter);
}

int Balance(Qor::Game& game) { return Qor::App::GameProbe(game).State()["balance"].get<int>(); }

// The window's keys take the play loop's road (window events, then the engine's input, then a
// frame) and go to a showing ad as taps do: the coin key adds nothing under a rewarded video,
// only the mute key gets through.
TEST(WindowInputUnderAnAd, KeysGoToTheAdNotToTheGame) {
  auto started = Qor::Game::Start(Qor::GameOptions{});
  ASSERT_TRUE(started.game) << started.error;
  Qor::Game& game = *started.game;
  // The order matters: the mark is set and a frame run before the restart, and the video then
  // needs its two seconds before the press on UpgradeWarriors can show it.
  game.Save().SetInt(Qor::SaveKeys::kMonetisationMark, 1);
  game.Frame();
  ASSERT_EQ(game.Restart(), "");
  game.Advance(2);  // the rewarded video loads
  ASSERT_EQ(game.Press("UpgradeWarriors"), engine::PressOutcome::Pressed);
  ASSERT_TRUE(Qor::App::GameProbe(game).AdShowing());

  WindowInput windowInput;
  // One call is one turn of the play loop: a batch of events, then a single frame. An empty list
  // runs a frame in which nothing new happens, though keys pressed earlier may still be held.
  auto play = [&](std::initializer_list<WindowEvent> events) {
    const std::vector<WindowEvent> batch(events);
    windowInput.Apply(batch, game.GetEngine().GetInput());
    game.Frame();
  };
  const int before = Balance(game);
  play({Key(WindowEvent::Kind::KeyDown, "E"), Key(WindowEvent::Kind::KeyUp, "E")});
  EXPECT_EQ(Balance(game), before) << "a key tapped under the ad";
  // E is left down on purpose. Its release is sent only after the ad has gone, so the hold spans
  // the ad's end.
  play({Key(WindowEvent::Kind::KeyDown, "E")});
  play({});
  EXPECT_EQ(Balance(game), before) << "a key held down under the ad";
  // But the mute key: the player can silence the ad.
  play({Key(WindowEvent::Kind::KeyDown, "M"), Key(WindowEvent::Kind::KeyUp, "M")});
  EXPECT_TRUE(engine::Audio::Muted());
  // The mute must reach the save as well as the sound, within the same frame.
  EXPECT_EQ(game.Save().GetInt(Qor::SaveKeys::kMuted, 0), 1);
  ASSERT_TRUE(game.AdNetwork().Complete());
  // A frame has to run after the ad completes before the game is asked whether it is still
  // showing.
  play({});
  EXPECT_FALSE(Qor::App::GameProbe(game).AdShowing());
  play({Key(WindowEvent::Kind::KeyUp, "E")});
  EXPECT_EQ(Balance(game), before) << "nor when the key held under it comes up after it";

  // Once the ad is gone the same key reaches the game again.
  play({Key(WindowEvent::Kind::KeyDown, "E"), Key(WindowEvent::Kind::KeyUp, "E")});
  // One press of the coin key is worth 1440, so an exact match also shows that the earlier presses
  // were not stored up and paid out late.
  EXPECT_EQ(Balance(game), before + 1440);
}

}  // namespace
