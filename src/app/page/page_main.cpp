// The game in a browser page. The browser drives the frames (one per animation frame); the save
// is a file on a filesystem the page keeps in the browser's storage and copies out after every
// commit that stored something; the page's script (page.js) holds the one-tab lock, starts the
// sound at the first tap and talks to the game through the functions exported here.
//
// Automation: the first drive call puts the page in automation mode, where game time moves only
// by commands, in slices of frames that return to the browser between them, and the page goes
// on drawing what the game shows.

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/drive_session.h"
#include "app/game.h"
#include "app/renderer_failure.h"
#include "app/scene_renderer.h"
#include "app/screen_message.h"
#include "app/sound_output.h"
#include "app/window_input.h"
#include "platform/renderer.h"
#include "startup/startup_settings.h"

namespace Qor::App {
namespace {

namespace engine = qor::engine;
namespace gfx = qor::engine::gfx;

constexpr int kCanvasWidth = 540, kCanvasHeight = 960;  // px, as the desktop window
constexpr const char* kSavePath = "/save/save.db";      // on the page's stored filesystem
constexpr double kMaxFrameSeconds = 0.1;  // a stall slows the game down rather than jumping ahead
constexpr double kPersistRetrySeconds = 1.0;  // a refused copy-out is tried again this often

// clang-format off
EM_JS(void, qor_page_say, (const char* kind, const char* text), {
  Module.qorPage.say(UTF8ToString(kind), UTF8ToString(text));
});
EM_JS(void, qor_page_first_frame, (), {
  Module.qorPage.firstFrame();
});
// Copies the save's filesystem out to the browser's storage; a copy asked for while one runs
// follows it.
EM_JS(void, qor_page_persist, (), {
  Module.qorPage.persist();
});
// 0: every copy got through; 1: the last was refused; 2: there is no storage at all.
EM_JS(int, qor_page_persist_state, (), {
  return Module.qorPage.persistState();
});
// Whether a drive call was made: from then on only commands move the game, even before the call
// itself reaches the game.
EM_JS(int, qor_page_automation_asked, (), {
  return Module.qorPage.automation ? 1 : 0;
});
EM_JS(int, qor_page_storage_ready, (), {
  return Module.qorPage.storageReady ? 1 : 0;
});
EM_JS(char*, qor_page_option, (const char* name), {
  const value = Module.qorPage.options[UTF8ToString(name)];
  if (value === undefined || value === null) return 0;
  const text = String(value);
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
// clang-format on

std::string PageOption(const char* name, bool& present) {
  char* value = qor_page_option(name);
  present = value != nullptr;
  if (!present) return {};
  std::string copy = value;
  std::free(value);
  return copy;
}

class Page {
 public:
  // Starts the game; false (after telling the page why) when it cannot.
  bool Start() {
    gfx::RendererResult created = gfx::Renderer::CreateWindow("Qor", kCanvasWidth, kCanvasHeight);
    if (!created.renderer) {
      ReportRendererFailure("qor page", created);
      qor_page_say("fatal", ("This browser cannot draw the game: " + created.error).c_str());
      return false;
    }
    renderer_ = std::move(created.renderer);
    sceneRenderer_ = std::make_unique<SceneRenderer>(*renderer_);

    GameOptions options;
    options.online = true;
    options.seed = 1;
    bool present = false;
    if (const std::string seed = PageOption("seed", present); present) {
      char* end = nullptr;
      errno = 0;
      const unsigned long long value = std::strtoull(seed.c_str(), &end, 10);
      if (seed.empty() || *end != '\0' || seed[0] == '-' || errno == ERANGE) {
        qor_page_say("warning", ("seed=" + seed + " is not a whole number; playing seed 1").c_str());
      } else {
        options.seed = value;
      }
    }
    // An empty one is no address, as an empty --switch-url is: the shipped one is asked.
    options.switchUrl = PageOption("switch", present);
    if (!options.switchUrl.empty()) {
      // The game checks the address as it checks --switch-url and then does not ask the switch;
      // the page tells the player too.
      if (const std::string problem = AddressFormatProblem(options.switchUrl); !problem.empty())
        qor_page_say("warning", ("switch=" + options.switchUrl + " cannot be used: " + problem).c_str());
    }
    // How long the switch's answer may take, in seconds (the settings file's 100 s otherwise): a
    // test of a server that never answers need not wait that long.
    if (const std::string timeout = PageOption("switch_timeout", present); present) {
      char* end = nullptr;
      const double seconds = std::strtod(timeout.c_str(), &end);
      if (timeout.empty() || *end != '\0' || !(seconds > 0) || seconds > 3600) {
        qor_page_say("warning", ("switch_timeout=" + timeout + " is not a number of seconds (0 to 3600)").c_str());
      } else {
        options.switchTimeoutSeconds = seconds;
      }
    }
    PageOption("log", present);
    options.log = present;
    storage_ = qor_page_storage_ready() != 0;
    if (storage_) {
      options.savePath = kSavePath;
    } else {
      qor_page_say("warning", "This browser's storage is unavailable here: the game plays, but progress is not kept.");
    }

    Game::StartResult started = Game::Start(options);
    if (!started.game) {
      std::fprintf(stderr, "qor page: %s\n", started.error.c_str());
      qor_page_say("fatal", ("The game cannot start: " + started.error).c_str());
      return false;
    }
    for (std::string& text : started.notices) {
      qor_page_say("warning", text.c_str());
      notices_.push_back(ScreenMessage::Notice(std::move(text), 0));
    }
    // A save set aside is a change of the stored files too.
    if (storage_ && !started.notices.empty()) qor_page_persist();
    session_ = std::make_unique<DriveSession>(std::move(started.game));
    SoundOutput::CreateResult sound = SoundOutput::Create({.speaker = true});
    sound_ = std::move(sound.output);
    return true;
  }

  // One animation frame: in play, a frame of game time as long as the wall clock's; in
  // automation, none (commands move the game). Either way what the game shows is drawn.
  bool AnimationFrame(double nowMs) {
    if (quit_) return false;
    const double now = nowMs / 1000;
    const double dt = lastFrame_ < 0 ? Game::kFrameSeconds : std::clamp(now - lastFrame_, 0.0, kMaxFrameSeconds);
    lastFrame_ = now;
    if (session_->Finished()) return Stop();
    Game& game = session_->GetGame();
    renderer_->PollQuit();
    renderer_->TakeEvents(events_);
    if (!automation_ && qor_page_automation_asked()) automation_ = true;
    if (!automation_ && !hidden_) {
      windowInput_.Apply(events_, game.GetEngine().GetInput());
      game.Frame(dt);
      if (game.Halted()) {
        qor_page_say("fatal", ("The game cannot go on: " + game.HaltReason()).c_str());
        return Stop();
      }
    }
    // Commands move game time in leaps that no speaker could follow: a driven page is silent.
    if (sound_ && !hidden_ && !automation_) sound_->Pump(game.GetEngine().GetTime().time);
    KeepSaved(now);
    Draw(now);
    if (!shownFirst_) {
      shownFirst_ = true;
      qor_page_first_frame();
    }
    return true;
  }

  // The drive protocol from the page: Begin, then steps until the answer comes.
  void DriveBegin(std::string_view line) {
    if (!drivenYet_) {
      // As `qor drive`: the network only when a switch address was given, so a restart of a
      // driven page plays what the native tools play.
      drivenYet_ = true;
      Game& game = session_->GetGame();
      game.SetOnlineFromRestart(!game.Options().switchUrl.empty());
    }
    automation_ = true;
    session_->Begin(line);
    answer_.clear();
  }
  // 0: answered (DriveAnswer); 1: more frames to run; 2: waiting 1/60 s for the network first.
  int DriveStep(int maxFrames) {
    std::optional<nlohmann::json> answer = session_->Step(maxFrames);
    if (GameUsable()) KeepSaved(emscripten_get_now() / 1000);
    if (!answer) return session_->WaitingOnNetwork() ? 2 : 1;
    answer_ = answer->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (session_->Finished()) {
      // After quit the page stops; the last commit is copied out first.
      if (GameUsable()) {
        session_->GetGame().FlushSave();
        KeepSaved(emscripten_get_now() / 1000, true);
      }
      quit_ = true;
    }
    return 0;
  }
  const char* DriveAnswer() const { return answer_.c_str(); }

  void SetHidden(bool hidden) {
    hidden_ = hidden;
    lastFrame_ = -1;  // the time away is not played
    if (hidden && session_ && GameUsable()) {
      // A hidden tab may be closed without another frame: what is written goes out now.
      session_->GetGame().FlushSave();
      KeepSaved(emscripten_get_now() / 1000, true);
    }
  }

 private:
  // The canvas keeps the last frame drawn.
  bool Stop() {
    quit_ = true;
    return false;
  }

  // Whether the game (and its save) is there: not after a restart that could not start it again.
  bool GameUsable() {
    return !session_->Finished() || session_->ExitCode() == 0 || session_->GetGame().Halted();
  }

  // Copies the save out to the browser's storage after every commit that stored something, and
  // again a second after a copy the browser refused.
  void KeepSaved(double now, bool force = false) {
    if (!storage_) return;
    const uint64_t commits = session_->GetGame().Save().StoredCommits();
    const bool refused = qor_page_persist_state() == 1;
    if (force || commits != persistedCommits_ || (refused && now >= nextPersistRetry_)) {
      persistedCommits_ = commits;
      nextPersistRetry_ = now + kPersistRetrySeconds;
      qor_page_persist();
    }
  }

  void Draw(double now) {
    Game& game = session_->GetGame();
    onTop_.clear();
    if (shownSince_ < 0) shownSince_ = now;
    std::erase_if(notices_, [now, this](const ScreenMessage& notice) { return notice.Over(now - shownSince_); });
    const gfx::Font* font = renderer_->GetFont();
    if (font) {
      for (const ScreenMessage& notice : notices_) notice.AddItems(*font, now - shownSince_, onTop_);
      // The save took the values but the browser refused to keep them: the player is told, as
      // when a disk refuses them.
      if (storage_ && qor_page_persist_state() == 1 && game.Save().LastError().empty())
        ScreenMessage::Notice(kProgressNotSavedNotice, now - shownSince_).AddItems(*font, now - shownSince_, onTop_);
    }
    sceneRenderer_->Render(game.GetScene(), onTop_);
    renderer_->Present();
  }

  std::unique_ptr<gfx::Renderer> renderer_;
  std::unique_ptr<SceneRenderer> sceneRenderer_;
  std::unique_ptr<DriveSession> session_;
  std::unique_ptr<SoundOutput> sound_;
  WindowInput windowInput_;
  std::vector<gfx::WindowEvent> events_;
  std::vector<ScreenMessage> notices_;
  std::vector<gfx::UiItem> onTop_;
  std::string answer_;
  bool storage_ = false;
  bool automation_ = false;
  bool drivenYet_ = false;
  bool hidden_ = false;
  bool quit_ = false;
  bool shownFirst_ = false;
  double lastFrame_ = -1;  // s, on the page's clock
  double shownSince_ = -1;
  uint64_t persistedCommits_ = 0;
  double nextPersistRetry_ = 0;
};

Page* g_page = nullptr;

EM_BOOL OnAnimationFrame(double nowMs, void*) { return g_page->AnimationFrame(nowMs) ? EM_TRUE : EM_FALSE; }

}  // namespace
}  // namespace Qor::App

extern "C" {
// The line's bytes as they are, NUL bytes included: the parser refuses them as `qor drive` does.
EMSCRIPTEN_KEEPALIVE void qor_drive_begin(const char* line, int bytes) {
  Qor::App::g_page->DriveBegin(std::string_view(line, static_cast<size_t>(bytes)));
}
EMSCRIPTEN_KEEPALIVE int qor_drive_step(int maxFrames) { return Qor::App::g_page->DriveStep(maxFrames); }
EMSCRIPTEN_KEEPALIVE const char* qor_drive_answer() { return Qor::App::g_page->DriveAnswer(); }
EMSCRIPTEN_KEEPALIVE void qor_set_hidden(int hidden) { Qor::App::g_page->SetHidden(hidden != 0); }
}

int main() {
  // The bundled data and font, where the page's filesystem holds them.
  setenv("QOR_DATA_DIR", "/data", 0);
  setenv("QOR_FONT", "/fonts", 0);
  static Qor::App::Page page;
  Qor::App::g_page = &page;
  if (!page.Start()) return 1;
  emscripten_request_animation_frame_loop(Qor::App::OnAnimationFrame, nullptr);
  return 0;
}
