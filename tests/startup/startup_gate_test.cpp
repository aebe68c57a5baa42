/*
 * Runs the whole game against a local switch server and checks how StartupGate decides on
 * monetisation: from the mark in the save, from a single answer, or by giving up after three
 * failed requests. Building a GateRun wakes the gate, which may send its first request there and
 * then, so a test's server is set up before it. Frames are then run until the gate's state is
 * final, and the tests compare that state with AppFlags, the stored mark, the raises of adsEnabled
 * and the requests the server saw.
 */
#include "startup/startup_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "content/game_scene.h"
#include "core/save_keys.h"
#include "flows/test_world.h"
#include "platform/game_object.h"
#include "platform/in_process_ad_network.h"
#include "platform/scene.h"
#include "platform/temp_dir.h"
#include "startup/ad_manager.h"
#include "startup/app_flags.h"
#include "startup/log_capture.h"
#include "startup/startup_settings.h"
#include "startup/switch_answer.h"
#include "startup/switch_server.h"

namespace {

using qor::engine::HttpReply;
using qor::engine::LogLevel;
using Qor::AppFlags;
using Qor::StartupGate;
using Qor::SwitchState;
using test::SwitchServer;

constexpr const char* kOnAnswer = R"({"appName":"qor","version":"1.2","openAd":true})";
// Differs from kOnAnswer only in openAd, so a different outcome can come from nothing else.
constexpr const char* kOffAnswer = R"({"appName":"qor","version":"1.2","openAd":false})";

// One run of the game against a switch, counting the raises of adsEnabled from its first frame.
struct GateRun {
  explicit GateRun(Qor::GameOptions options) : world(std::move(options)) {
    // The gate wakes while world is being built, before this subscription, so a raise during wake,
    // as with a stored mark, is not counted. The lambda keeps this object's address, so a GateRun
    // has to stay where it was built.
    if (StartupGate* gate = StartupGate::Instance()) raises = gate->adsEnabled.Add([this] { ++raised; });
  }

  StartupGate& Gate() { return *StartupGate::Instance(); }
  // True in the four final states: On from a good answer or the stored mark, AnsweredOff from a
  // valid answer without a true openAd, Ended from an answer that cannot be used, and GaveUp when
  // no answer came or there was no address to ask. Requesting and WaitingToRetry are the states in
  // between.
  bool Decided() {
    const SwitchState s = Gate().State();
    return s == SwitchState::On || s == SwitchState::AnsweredOff || s == SwitchState::Ended || s == SwitchState::GaveUp;
  }
  // The limit is in wall-clock seconds because the reply comes over a real connection, which
  // running game time faster cannot hurry.
  bool Decide(double wallSeconds = 10) { return test::FramesUntil(world, [&] { return Decided(); }, wallSeconds); }
  // Tells only whether the key is present; a stored 2 counts too, so tests that care about the
  // value read it separately.
  bool Marked() { return world.Save().Has(Qor::SaveKeys::kMonetisationMark); }
  const qor::engine::InProcessSocialNetwork& Social() { return *qor::engine::InProcessSocial(); }

  // Declared before the subscription, so it is destroyed after it and the gate's event still
  // exists when the subscription goes.
  test::TestWorld world;
  int raised = 0;
  qor::engine::Subscription raises;
};

struct AnswerCase {
  const char* name;
  std::string body;
  SwitchState expected;
  bool recordParsed;  // the body is a JSON object, so ServerInfo holds its record
};

std::vector<AnswerCase> AnswerCases() {
  // 1 << 20 is 1,048,576 characters, so the body built from it is longer than a mebibyte. It is
  // otherwise a valid answer, which leaves its length as the only ground for refusing it.
  const std::string mebibytePad(1 << 20, 'x');
  return {
      {"on", kOnAnswer, SwitchState::On, true},
      {"off", kOffAnswer, SwitchState::AnsweredOff, true},
      {"extra members are ignored",
       R"({"version":"2.0.1","openAd":true,"note":"x","list":[1,{"openAd":false}],"openAdd":false})", SwitchState::On,
       true},
      {"app name of the wrong type", R"({"appName":42,"version":"1.0.0.7","openAd":true})", SwitchState::On, true},
      {"openAd as text", R"({"version":"1.0","openAd":"true"})", SwitchState::AnsweredOff, true},
      {"openAd null", R"({"version":"1.0","openAd":null})", SwitchState::AnsweredOff, true},
      {"openAd as a number", R"({"version":"1.0","openAd":1})", SwitchState::AnsweredOff, true},
      {"version a single number", R"({"version":"1","openAd":true})", SwitchState::Ended, true},
      {"version missing", R"({"appName":"qor","openAd":true})", SwitchState::Ended, true},
      {"version as a number", R"({"version":1.0,"openAd":true})", SwitchState::Ended, true},
      {"version of five parts", R"({"version":"1.2.3.4.5","openAd":true})", SwitchState::Ended, true},
      {"version with a sign", R"({"version":"-1.0","openAd":true})", SwitchState::Ended, true},
      {"version with a space", R"({"version":" 1.0","openAd":true})", SwitchState::Ended, true},
      {"version with an empty part", R"({"version":"1..0","openAd":true})", SwitchState::Ended, true},
      {"version past 32 bits", R"({"version":"4294967296.0","openAd":true})", SwitchState::Ended, true},
      {"not JSON", "monetisation: on", SwitchState::Ended, false},
      {"empty body", "", SwitchState::Ended, false},
      {"JSON array", R"([{"version":"1.0","openAd":true}])", SwitchState::Ended, false},
      {"JSON text", R"("openAd")", SwitchState::Ended, false},
      {"truncated object", R"({"version":"1.0","openAd":tr)", SwitchState::Ended, false},
      {"body over the cap", R"({"version":"1.0","openAd":true,"pad":")" + mebibytePad + R"("})", SwitchState::Ended,
       false},
      // Two answers in one are no answer, whichever the JSON library would keep.
      {"openAd twice, the last true", R"({"version":"1.2","openAd":false,"openAd":true})", SwitchState::Ended, false},
      {"openAd twice, both true", R"({"version":"1.2","openAd":true,"openAd":true})", SwitchState::Ended, false},
      {"version twice", R"({"version":"0.1","version":"1.2","openAd":true})", SwitchState::Ended, false},
      {"a member twice deep inside", R"({"version":"1.2","openAd":true,"x":[{"a":1,"a":2}]})", SwitchState::Ended,
       false},
      {"byte-order mark", "\xEF\xBB\xBF" + std::string(kOnAnswer), SwitchState::Ended, false},
      {"trailing data", std::string(kOnAnswer) + R"( {"openAd":false})", SwitchState::Ended, false},
      {"NUL byte after the object", std::string(kOnAnswer) + std::string(1, '\0') + "x", SwitchState::Ended, false},
  };
}

TEST(StartupGateAnswers, OneRequestDecidesTheRun) {
  for (const AnswerCase& c : AnswerCases()) {
    SCOPED_TRACE(c.name);
    // A new server and a new run for each case let the request and raise counts be compared with
    // exact numbers.
    SwitchServer server(SwitchServer::Answer(c.body));
    GateRun run(server.Options());
    EXPECT_FALSE(AppFlags::AdsEnabled) << "nothing is on before the answer";
    ASSERT_TRUE(run.Decide()) << ToString(run.Gate().State());
    // One boolean serves for most checks because the effects go together: On sets the flag, stores
    // 1, raises the event once and starts both the ad manager and the social network, while the
    // other outcomes do none of this.
    const bool on = c.expected == SwitchState::On;
    EXPECT_EQ(run.Gate().State(), c.expected);
    EXPECT_EQ(AppFlags::AdsEnabled, on);
    EXPECT_EQ(run.Marked(), on);
    EXPECT_EQ(run.world.Save().GetInt(Qor::SaveKeys::kMonetisationMark, 0), on ? 1 : 0);
    EXPECT_EQ(run.raised, on ? 1 : 0);
    EXPECT_EQ(Qor::AdManager::Instance().Initialised(), on);
    EXPECT_EQ(run.world.GetGame().AdNetwork().GetStats().initialiseCalls, on ? 1 : 0);
    EXPECT_EQ(run.Social().Initialisations(), on ? 1 : 0);
    EXPECT_EQ(run.Social().Activations(), on ? 1 : 0);
    // The record does not follow the decision: version "1" ends the check, yet ServerInfo is set
    // because the body was an object.
    EXPECT_EQ(AppFlags::ServerInfo != nullptr, c.recordParsed);

    // An answer, good or bad, is never asked again in this run.
    run.world.Advance(3);
    // Three seconds would be enough for the one-second retries if an answer were mistaken for a
    // failed request. Both ends are counted, so neither an unsent nor an unnoticed request can
    // hide.
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(run.Gate().Requests(), 1);
    EXPECT_EQ(run.raised, on ? 1 : 0);
  }
}

TEST(StartupGateAnswers, AnAnswerThatIsNotOneObjectSaysWhyInTheLog) {
  // The version and both openAd values are well formed, so the repeated name is all there is to
  // object to.
  SwitchServer server(SwitchServer::Answer(R"({"version":"1.2","openAd":false,"openAd":true})"));
  test::LogCapture log;
  GateRun run(server.Options());
  ASSERT_TRUE(run.Decide());
  EXPECT_EQ(run.Gate().State(), SwitchState::Ended);
  EXPECT_TRUE(log.Contains("member \"openAd\" appears twice"));
}

// Address formats that name no address to ask, each with the part of the refusal that says why.
struct BadFormatCase {
  const char* name;
  std::string format;
  const char* why;
};

std::vector<BadFormatCase> BadFormatCases(const SwitchServer& server) {
  const std::string good = server.AddressFormat();  // http://127.0.0.1:PORT/switch/{}
  // Cut from the server's real address, so that the variants below differ from a working format in
  // one respect. HOST:PORT/switch/{} is left here, and the next line keeps what stands before its
  // first slash, HOST:PORT.
  const std::string withoutScheme = good.substr(std::string("http://").size());
  const std::string hostPort = withoutScheme.substr(0, withoutScheme.find('/'));
  return {
      {"the placeholder alone", "{}", "http:// or https://"},
      {"no scheme", withoutScheme, "http:// or https://"},
      {"another scheme", "ftp://" + withoutScheme, "http:// or https://"},
      {"no placeholder", "http://" + hostPort + "/switch/20106", "exactly one {}"},
      {"two placeholders", good + "/{}", "exactly one {}"},
      {"placeholder as the host", "http://{}/switch", "after the host"},
      {"no host", "http:///switch/{}", "names no host"},
      {"a user name", "http://switch@" + withoutScheme, "user name"},
      {"a port past 65535", "http://127.0.0.1:99999/switch/{}", "port"},
      {"a space", good + " ", "space"},
  };
}

TEST(StartupGateAddress, AFormatThatIsNoAddressIsSaidAtStartAndNeverAsked) {
  SwitchServer server(SwitchServer::Answer(kOnAnswer));
  for (const BadFormatCase& c : BadFormatCases(server)) {
    SCOPED_TRACE(c.name);
    Qor::GameOptions options = server.Options();
    // The remaining options still lead to a working server that answers on, so a request that
    // slipped through would show in its count.
    options.switchUrl = c.format;
    test::LogCapture log;
    GateRun run(options);
    // Said at once, before any frame: on stderr (a user message) and as a log error.
    const auto said = [&](LogLevel level) {
      // One line has to carry all three parts: the format as given, the option that set it and the
      // reason. Parts spread over several lines count as none.
      return std::count_if(log.Lines().begin(), log.Lines().end(), [&](const test::LogCapture::Line& line) {
        return line.level == level && line.text.find(c.format) != std::string::npos &&
               line.text.find("--switch-url") != std::string::npos && line.text.find(c.why) != std::string::npos;
      });
    };
    EXPECT_EQ(said(LogLevel::User), 1);
    EXPECT_EQ(said(LogLevel::Error), 1);
    // As a check that got no answer: decided at wake, never retried, nothing stored.
    EXPECT_EQ(run.Gate().State(), SwitchState::GaveUp);
    // Longer than the two one-second pauses of a normal series of retries, so a retry would have
    // been seen.
    run.world.Advance(4);
    EXPECT_EQ(run.Gate().State(), SwitchState::GaveUp);
    // The refused format does not count as an attempt, unlike an offline run, whose three attempts
    // are counted.
    EXPECT_EQ(run.Gate().Requests(), 0);
    EXPECT_FALSE(AppFlags::AdsEnabled);
    EXPECT_FALSE(run.Marked());
    EXPECT_EQ(run.raised, 0);
    EXPECT_EQ(server.Requests(), 0) << "nothing was sent anywhere";
  }
}

TEST(StartupGateAddress, AStoredMarkStillTurnsMonetisationOnAndTheFormatIsStillNamed) {
  SwitchServer server(SwitchServer::Answer(kOffAnswer));
  Qor::GameOptions options = server.Options();
  options.switchUrl = "{}";
  GateRun run(options);
  run.world.Save().SetInt(Qor::SaveKeys::kMonetisationMark, 1);
  // Started after the first run has already complained about the format, so the single user
  // message counted below belongs to the restart.
  test::LogCapture log;
  run.world.Restart();
  EXPECT_EQ(run.Gate().State(), SwitchState::On);
  EXPECT_TRUE(AppFlags::AdsEnabled);
  EXPECT_TRUE(Qor::AdManager::Instance().Initialised());
  EXPECT_EQ(log.CountLevel(LogLevel::User), 1);
  run.world.Advance(2);
  EXPECT_EQ(server.Requests(), 0);
}

TEST(StartupGateAddress, TheSettingsFileIsNamedWhenItsFormatIsNoAddress) {
  qor::test::TempDir dir;
  const std::filesystem::path settings = dir / "settings.json";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // run reads it.
  std::ofstream(settings) << R"({"switch":{"addressFormat":"switch.qor-game.net/apps/{}"}})";
  // Built from scratch instead of taken from a server, so the format comes from the settings file;
  // online therefore has to be switched on by hand.
  Qor::GameOptions options;
  options.online = true;
  options.settingsFile = settings.string();
  test::LogCapture log;
  GateRun run(options);
  EXPECT_EQ(run.Gate().State(), SwitchState::GaveUp);
  EXPECT_EQ(run.Gate().Requests(), 0);
  EXPECT_TRUE(log.Contains(settings.string() + ": switch.addressFormat"));
}

TEST(StartupGateAnswers, RequestCarriesTheAppNumberAndTheRecordKeepsWhatParsed) {
  SwitchServer server(SwitchServer::Answer(R"({"appName":"qor-test","openAd":true,"other":1})"));
  GateRun run(server.Options());
  ASSERT_TRUE(run.Decide());
  // The {} of the address format has been replaced by the number 20106.
  EXPECT_EQ(server.Paths(), std::vector<std::string>{"/switch/20106"});
  // The check ended on the missing version, yet the record holds what the answer said.
  ASSERT_NE(AppFlags::ServerInfo, nullptr);
  EXPECT_EQ(AppFlags::ServerInfo->appName, "qor-test");
  // A missing member leaves an empty string in the record instead of preventing the record.
  EXPECT_EQ(AppFlags::ServerInfo->version, "");
  // The record repeats what the server said, not what was decided: openAd is true here while
  // AdsEnabled stays false. Code that wants the decision has to read AdsEnabled.
  EXPECT_TRUE(AppFlags::ServerInfo->openAd);
  EXPECT_FALSE(AppFlags::AdsEnabled);
}

TEST(StartupGateAnswers, AppVersionThatDoesNotParseEndsTheCheck) {
  HttpReply slow = SwitchServer::Answer(kOnAnswer);
  slow.delaySeconds = 0.3;  // time to change the app's version text before the answer comes
  SwitchServer server(slow);
  GateRun run(server.Options());
  // The request is already under way, so this change counts only because the gate reads the app's
  // version once the answer has arrived. The answer itself is valid, which leaves the app's own
  // version as the reason for Ended.
  run.world.GetEngine().Settings().versionText = "nightly";
  ASSERT_TRUE(run.Decide());
  EXPECT_EQ(run.Gate().State(), SwitchState::Ended);
  EXPECT_FALSE(AppFlags::AdsEnabled);
  EXPECT_FALSE(run.Marked());
  EXPECT_EQ(server.Requests(), 1);
}

// The game time of each request and of each failure, as the frames see them.
struct AttemptLog {
  std::vector<double> starts;
  std::vector<double> failures;
  // Has to be called after every frame, since it adds at most one start and one failure per call.
  // WaitingToRetry lasts many frames; comparing the two sizes records only the first of them for
  // each request.
  void Observe(GateRun& run) {
    const double now = run.world.Now();
    if (static_cast<int>(starts.size()) < run.Gate().Requests()) starts.push_back(now);
    const bool waiting = run.Gate().State() == SwitchState::WaitingToRetry;
    if (waiting && failures.size() < starts.size()) failures.push_back(now);
  }
};

struct FailureCase {
  const char* name;
  HttpReply reply;
  bool refused;  // nothing listens: the server never sees a request
};

// The 500 and 503 replies carry a body that would switch monetisation on, so they show that the
// status alone makes a request fail and that the body is then ignored.
std::vector<FailureCase> FailureCases() {
  HttpReply hangUp;
  hangUp.closeWithoutAnswer = true;
  return {
      {"server error", SwitchServer::Answer(kOnAnswer, 500), false},
      {"not found", SwitchServer::Answer("no such app", 404), false},
      {"unavailable", SwitchServer::Answer(kOnAnswer, 503), false},
      {"connection closed without an answer", hangUp, false},
      {"connection refused", SwitchServer::Answer(kOnAnswer), true},
  };
}

TEST(StartupGateFailures, ThreeRequestsOneSecondApartThenGiveUp) {
  for (const FailureCase& c : FailureCases()) {
    SCOPED_TRACE(c.name);
    SwitchServer server(c.reply);
    // Options still supplies the address after the stop, so the requests go to a port where
    // nothing listens.
    if (c.refused) server.Stop();
    test::LogCapture log;
    GateRun run(server.Options());
    AttemptLog attempts;
    ASSERT_TRUE(test::FramesUntil(run.world, [&] {
      attempts.Observe(run);
      return run.Decided();
    }));
    EXPECT_EQ(run.Gate().State(), SwitchState::GaveUp);
    EXPECT_EQ(run.Gate().Requests(), 3);
    ASSERT_EQ(attempts.starts.size(), 3u);
    // The last failure is recorded as well, so the gate passes through WaitingToRetry after the
    // third request too before it gives up.
    ASSERT_EQ(attempts.failures.size(), 3u);
    // Three starts give two pauses, each measured from a failure to the next start, so a slow
    // failure does not shorten the wait. A retry starts on a frame, hence the upper bound of 1 +
    // 0.025 = 1.025 s.
    for (size_t i = 0; i + 1 < attempts.starts.size(); ++i) {
      const double pause = attempts.starts[i + 1] - attempts.failures[i];
      EXPECT_GE(pause, 1.0 - 1e-6) << "retry " << i + 1;
      EXPECT_LE(pause, 1.0 + 1.5 / 60) << "retry " << i + 1;
    }
    // The gate counts attempts and the server counts arrivals, so a refused connection gives 3 on
    // one side and 0 on the other.
    EXPECT_EQ(server.Requests(), c.refused ? 0 : 3);
    EXPECT_FALSE(AppFlags::AdsEnabled);
    EXPECT_FALSE(run.Marked());
    EXPECT_EQ(run.raised, 0);
    EXPECT_FALSE(Qor::AdManager::Instance().Initialised());
    // One error line per failed request, naming the address it asked.
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 3);
    EXPECT_EQ(log.Count("/switch/20106"), 3 + 3) << "each request logs its address once more";

    run.world.Advance(5);
    EXPECT_EQ(run.Gate().Requests(), 3);
    EXPECT_EQ(server.Requests(), c.refused ? 0 : 3);
  }
}

TEST(StartupGateFailures, ARetryThatIsAnsweredTurnsMonetisationOn) {
  SwitchServer server(SwitchServer::Answer(kOnAnswer));
  // Queued replies are used up first, in order, and the standing one afterwards: the first request
  // gets the 502, the second a closed connection, the third the valid answer.
  server.Queue(SwitchServer::Answer(kOnAnswer, 502));
  HttpReply hangUp;
  hangUp.closeWithoutAnswer = true;
  server.Queue(hangUp);
  GateRun run(server.Options());
  ASSERT_TRUE(run.Decide());
  EXPECT_EQ(run.Gate().State(), SwitchState::On);
  EXPECT_EQ(run.Gate().Requests(), 3);
  EXPECT_EQ(server.Requests(), 3);
  EXPECT_TRUE(AppFlags::AdsEnabled);
  EXPECT_TRUE(run.Marked());
  EXPECT_EQ(run.raised, 1);
}

TEST(StartupGateFailures, SlowServerTimesOutWhileFramesGoOn) {
  HttpReply slow = SwitchServer::Answer(kOnAnswer);
  slow.delaySeconds = 30;
  SwitchServer server(slow);
  constexpr double kTimeout = 0.5;
  const auto started = std::chrono::steady_clock::now();
  GateRun run(server.Options(kTimeout));

  int framesWhileFirstRequestWaits = 0;
  double longestFrame = 0;
  // Keeps the loop from running for ever if the gate never decides; the state check after the loop
  // then fails.
  const auto deadline = started + std::chrono::seconds(10);
  while (!run.Decided() && std::chrono::steady_clock::now() < deadline) {
    // Sampled before the frame, so a frame counts if the first request was still open when it
    // began.
    const bool firstPending = run.Gate().Requests() == 1 && run.Gate().State() == SwitchState::Requesting;
    const auto before = std::chrono::steady_clock::now();
    // Frames are run one by one here, not through Decide, so that each can be timed.
    run.world.GetGame().Frame();
    longestFrame = std::max(longestFrame, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
    if (firstPending) ++framesWhileFirstRequestWaits;
    // With a pause of about a millisecond per frame, the half-second time-out leaves room for far
    // more than the 20 frames required below.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  ASSERT_EQ(run.Gate().State(), SwitchState::GaveUp);
  EXPECT_EQ(server.Requests(), 3);
  EXPECT_FALSE(AppFlags::AdsEnabled);
  // The game kept framing while it waited, and no frame waited for the server.
  EXPECT_GT(framesWhileFirstRequestWaits, 20);
  // A frame that waited for the server would last the whole time-out, 0.5 s, which is twice the
  // 0.25 s allowed.
  EXPECT_LT(longestFrame, kTimeout / 2);
  // Three time-outs, not the server's 30 s.
  EXPECT_LT(wall, 8.0);
}

TEST(StartupGateMark, StoredMarkTurnsAdsOnAtWakeWithoutAsking) {
  SwitchServer server(SwitchServer::Answer(kOnAnswer));
  GateRun run(server.Options());
  // The mark is earned through a real answer instead of being written by hand, so this also covers
  // that the gate stores what it later reads.
  ASSERT_TRUE(run.Decide());
  ASSERT_TRUE(run.Marked());

  // From now on the server would say off, so a gate that asked again could not end up with ads on
  // by luck.
  server.SetStanding(SwitchServer::Answer(kOffAnswer));
  run.world.Restart();
  // On before the first frame of the new run, whatever the server would say now.
  StartupGate& gate = run.Gate();
  EXPECT_EQ(gate.State(), SwitchState::On);
  EXPECT_EQ(gate.Requests(), 0);
  EXPECT_TRUE(AppFlags::AdsEnabled);
  EXPECT_TRUE(Qor::AdManager::Instance().Initialised());
  EXPECT_EQ(run.Social().Activations(), 1);
  for (int i = 0; i < 120; ++i) {
    run.world.GetGame().Frame();
    // The short sleeps add up to at least 60 ms of real time, in which a stray request could reach
    // the server.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // The one request is that of the first run; the new gate has its own count, which stays at zero.
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_EQ(gate.Requests(), 0);
  EXPECT_TRUE(AppFlags::AdsEnabled);
}

TEST(StartupGateMark, AMarkOtherThanOneIsNotTheMark) {
  SwitchServer server(SwitchServer::Answer(kOffAnswer));
  GateRun first(server.Options());
  // The key is present but its value is not 1, so the gate must compare the value. It then treats
  // the run as unmarked and asks the server.
  first.world.Save().SetInt(Qor::SaveKeys::kMonetisationMark, 2);
  first.world.Restart();
  EXPECT_FALSE(AppFlags::AdsEnabled);
  EXPECT_EQ(first.Gate().Requests(), 1);
  ASSERT_TRUE(first.Decide());
  EXPECT_EQ(first.Gate().State(), SwitchState::AnsweredOff);
}

// Counts the active gates in the scene itself, since StartupGate::Instance() alone would not
// reveal a second copy.
int LiveGates(qor::engine::Scene& scene) {
  std::vector<StartupGate*> gates;
  scene.FindAllActive(gates);
  return static_cast<int>(gates.size());
}

TEST(StartupGateReload, LaterCopiesRemoveThemselvesAndTheCheckGoesOn) {
  HttpReply slow = SwitchServer::Answer(kOnAnswer);
  // Long enough for the request to be still open during the scene load and the two frames after
  // it.
  slow.delaySeconds = 0.4;
  SwitchServer server(slow);
  test::LogCapture log;
  GateRun run(server.Options());
  StartupGate* first = StartupGate::Instance();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->State(), SwitchState::Requesting);

  // The level ends while the request is in flight.
  const int linesBefore = static_cast<int>(log.Lines().size());
  run.world.GetEngine().LoadScene(0);
  // Two frames let the load take place and the new copy remove itself before anything is counted.
  run.world.GetGame().Frame();
  run.world.GetGame().Frame();
  // The same object has to survive, because the open request and the adsEnabled subscription both
  // belong to it.
  EXPECT_EQ(StartupGate::Instance(), first);
  EXPECT_EQ(first->Requests(), 1);
  EXPECT_EQ(LiveGates(run.world.GetScene()), 1);
  int startupObjects = 0;
  int gateComponents = 0;
  for (const auto& object : run.world.GetScene().Objects()) {
    // Both objects share the name, so the objects and the gate components on them are counted
    // separately: two objects, of which one still has a gate.
    if (object->Name() != Qor::Content::SceneObjects::kStartup) continue;
    ++startupObjects;
    if (object->GetComponent<StartupGate>()) ++gateComponents;
  }
  EXPECT_EQ(startupObjects, 2) << "the copy's object stays; only its component goes";
  EXPECT_EQ(gateComponents, 1);
  EXPECT_GT(static_cast<int>(log.Lines().size()), linesBefore) << "the copy says why it goes";

  ASSERT_TRUE(run.Decide());
  EXPECT_EQ(first->State(), SwitchState::On);
  // The answer reached the gate that sent the request; a replacement would have had to ask a
  // second time.
  EXPECT_EQ(first->Requests(), 1);
  EXPECT_EQ(run.raised, 1);

  // Later loads neither ask again nor raise the event again.
  run.world.GetEngine().LoadScene(0);
  run.world.Advance(2);
  EXPECT_EQ(StartupGate::Instance(), first);
  EXPECT_EQ(LiveGates(run.world.GetScene()), 1);
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_EQ(run.raised, 1);
  EXPECT_TRUE(AppFlags::AdsEnabled);
}

TEST(StartupGateOffline, OfflineRunsNeverReachTheServer) {
  SwitchServer server(SwitchServer::Answer(kOnAnswer));
  Qor::GameOptions options = server.Options();
  // Only this option changes: the server is running and would answer on, so its zero requests show
  // that the attempt stops before the network.
  options.online = false;
  test::LogCapture log;
  GateRun run(options);
  ASSERT_TRUE(run.Decide());
  EXPECT_EQ(run.Gate().State(), SwitchState::GaveUp);
  // Offline attempts are counted and retried like failed requests, and each writes the
  // network-disabled text once, which gives the three lines below.
  EXPECT_EQ(run.Gate().Requests(), 3);
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_FALSE(AppFlags::AdsEnabled);
  EXPECT_EQ(log.Count(qor::engine::kNetworkDisabledText), 3);
}

TEST(StartupGateEnable, EnableMonetisationNeedsTheFlag) {
  test::TestWorld world;  // offline: the gate gives up and the flag stays false
  StartupGate& gate = *StartupGate::Instance();
  int raised = 0;
  const qor::engine::Subscription counting = gate.adsEnabled.Add([&] { ++raised; });
  // The method reads the flag and does not set it, so with the flag false the event is not raised
  // and neither the ad manager nor the social network is started.
  gate.EnableMonetisation();
  EXPECT_EQ(raised, 0);
  EXPECT_FALSE(Qor::AdManager::Instance().Initialised());
  EXPECT_EQ(qor::engine::InProcessSocial()->Activations(), 0);

  AppFlags::AdsEnabled = true;
  gate.EnableMonetisation();
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(Qor::AdManager::Instance().Initialised());
}

TEST(StartupGateSecrets, TheAdAppKeyIsNeverLogged) {
  SwitchServer server(SwitchServer::Answer(kOnAnswer));
  Qor::GameOptions options = server.Options();
  options.log = true;
  test::LogCapture log;
  GateRun run(options);
  ASSERT_TRUE(run.Decide());
  ASSERT_TRUE(AppFlags::AdsEnabled);
  // Let every format load, then watch a rewarded video and an interstitial through.
  run.world.Advance(3);
  qor::engine::InProcessAdNetwork& ads = run.world.GetGame().AdNetwork();
  Qor::AdManager::Instance().ShowRewarded([](bool) {});
  // Completing also takes the video off the screen, which leaves room for the interstitial that
  // follows.
  ads.Complete();
  Qor::AdManager::Instance().ShowInterstitial();
  ads.Close();
  Qor::AdManager::Instance().ShowBanner();
  run.world.Advance(1);

  const Qor::StartupSettings& settings = Qor::StartupSettings::Current();
  const std::string& key = settings.AdAppKey;
  // The length is checked first because substr(20) throws on a shorter key. With 32 characters the
  // loop looks for the whole key, its first 12 and its last 12, so a shortened form that keeps
  // either end is found too.
  ASSERT_EQ(key.size(), 32u);
  EXPECT_EQ(ads.AppId(), settings.AdAppId);
  // Without a minimum number of lines, an empty log would pass the loop below without checking
  // anything.
  ASSERT_GT(log.Lines().size(), 20u);
  for (const auto& line : log.Lines()) {
    EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find(key.substr(0, 12)), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find(key.substr(20)), std::string::npos) << line.text;
  }
}

}  // namespace
