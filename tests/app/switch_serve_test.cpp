#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "app/child_process.h"
#include "app/game.h"
#include "app/game_probe.h"
#include "platform/http_client.h"
#include "platform/temp_dir.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Serves `answerFile` on a free port; the address format it prints, or nothing.
std::optional<std::string> AddressFormat(qor::test::ChildProcess& serve) {
  for (int i = 0; i < 5; ++i) {
    const auto line = serve.ReadLine(10);
    if (!line) return std::nullopt;
    std::smatch match;
    if (std::regex_search(*line, match, std::regex("--switch-url '([^']+)'"))) return match[1].str();
  }
  return std::nullopt;
}

qor::engine::HttpResult Get(const std::string& url) {
  qor::engine::HttpClient client(qor::engine::NetworkMode::Online);
  qor::engine::HttpOptions options;
  options.timeoutSeconds = 5;
  const auto id = client.Get(url, options);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!client.IsDone(id) && std::chrono::steady_clock::now() < deadline) {
    client.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return client.Take(id);
}

TEST(SwitchServe, AnswersEveryPathWithTheFileAndStopsOnSignal) {
  qor::test::TempDir dir;
  const std::string answer = R"({"appName":"qor","version":"1.0","openAd":true})";
  WriteFile(dir / "answer.json", answer);
  qor::test::ChildProcess serve({QOR_EXE, "switch-serve", "--port", "0", "--answer", (dir / "answer.json").string()});
  ASSERT_TRUE(serve.Started());
  const auto format = AddressFormat(serve);
  ASSERT_TRUE(format);
  ASSERT_EQ(format->rfind("http://127.0.0.1:", 0), 0u) << *format;
  ASSERT_NE(format->find("/{}"), std::string::npos) << *format;

  for (const std::string path : {"20106", "switch/20106", "any/where?x=1"}) {
    const auto result = Get(std::regex_replace(*format, std::regex("\\{\\}"), path));
    EXPECT_EQ(result.outcome, qor::engine::HttpOutcome::Success) << path << ": " << result.errorText;
    EXPECT_EQ(result.body, answer) << path;
  }

  // The game itself, pointed at the server, turns monetisation on.
  Qor::GameOptions options;
  options.switchUrl = *format;
  options.online = true;
  options.switchTimeoutSeconds = 5;
  auto started = Qor::Game::Start(options);
  ASSERT_TRUE(started.game) << started.error;
  const Qor::App::GameProbe probe(*started.game);
  // The answer arrives in wall time while frames run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!probe.SwitchDone() && std::chrono::steady_clock::now() < deadline) {
    started.game->Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(probe.State()["switch"]["state"], "on");
  EXPECT_EQ(probe.State()["store"]["MonetisationMark"], 1);

  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.Wait(10), 0);
}

TEST(SwitchServe, RefusesAnAnswerThatIsNotAJsonObject) {
  qor::test::TempDir dir;
  const std::string answers[] = {"[1,2]", "openAd=true", ""};
  for (const std::string& text : answers) {
    SCOPED_TRACE(text);
    WriteFile(dir / "answer.json", text);
    qor::test::ChildProcess serve({QOR_EXE, "switch-serve", "--port", "0", "--answer", (dir / "answer.json").string()});
    ASSERT_TRUE(serve.Started());
    EXPECT_EQ(serve.Wait(10), 1);
    EXPECT_FALSE(serve.ReadLine(1)) << "it must not claim to serve";
  }
}

}  // namespace
