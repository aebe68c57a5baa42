/*
 * Runs the real switch-serve command as a child process and checks what it serves and what it
 * refuses. A test writes an answer file into a temporary folder and starts the command with port
 * 0, so the system picks a free port. A run that should serve prints a URL pattern holding {},
 * which AddressFormat reads from its output; the test puts a path in that place, fetches it with
 * Get, then ends the server with SIGTERM and expects exit code 0. Runs that should refuse must
 * exit with code 1 and not claim to serve.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "app/child_process.h"
#include "app/game.h"
#include "app/game_probe.h"
#include "app/run_qor.h"
#include "platform/http_client.h"
#include "platform/socket_helpers.h"
#include "platform/temp_dir.h"

namespace {

// The stream is a temporary, so it is flushed and closed at the end of the statement, before a
// child process opens the file.
void WriteFile(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Serves `answerFile` on a free port; the address format it prints, or nothing.
std::optional<std::string> AddressFormat(qor::test::ChildProcess& serve) {
  // The address need not be on the first line: up to five are searched, each with its own time
  // limit. A line that does not come ends the search early with nothing.
  for (int i = 0; i < 5; ++i) {
    const auto line = serve.ReadLine(10);
    if (!line) return std::nullopt;
    std::smatch match;
    // The capture is the text between the single quotes, so the caller gets the pattern with its
    // {} still in place.
    if (std::regex_search(*line, match, std::regex("--switch-url '([^']+)'"))) return match[1].str();
  }
  return std::nullopt;
}

// Carries one request through by calling Poll until it is done. The request's own limit of 5
// seconds is shorter than the loop's 10, so a silent server should end as a failed result with its
// error text, and the loop's deadline is the backstop.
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
  // rfind with position 0 can match only at the start, so this is a prefix test: the server must
  // give a loopback address.
  ASSERT_EQ(format->rfind("http://127.0.0.1:", 0), 0u) << *format;
  ASSERT_NE(format->find("/{}"), std::string::npos) << *format;

  // A bare id, a nested path and one with a query must all get the same bytes, since the path
  // plays no part in the answer.
  for (const std::string path : {"20106", "switch/20106", "any/where?x=1"}) {
    const auto result = Get(std::regex_replace(*format, std::regex("\\{\\}"), path));
    EXPECT_EQ(result.outcome, qor::engine::HttpOutcome::Success) << path << ": " << result.errorText;
    EXPECT_EQ(result.body, answer) << path;
  }

  // A page from another origin may read it: the browser looks for these headers.
  const int port = std::stoi(std::regex_replace(*format, std::regex("^http://127\\.0\\.0\\.1:(\\d+)/.*$"), "$1"));
  // Get's result is checked for outcome and body alone, so the headers are read from a raw socket.
  // The request asks for the connection to be closed, which lets ReadToEnd come to an end.
  qor::engine::testing::LoopbackSocket socket(static_cast<uint16_t>(port));
  ASSERT_TRUE(socket.Send("GET /20106 HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://127.0.0.1:8080\r\nConnection: close\r\n\r\n"));
  const std::string raw = socket.ReadToEnd();
  const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
  // The leading line break ties each match to the start of a header line; the same words inside
  // another header's value would not count.
  EXPECT_NE(head.find("\r\nAccess-Control-Allow-Origin: *"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nCache-Control: no-store"), std::string::npos) << head;

  // The game itself, pointed at the server, turns monetisation on.
  Qor::GameOptions options;
  // The game is given the pattern itself, with {} unfilled, unlike the calls to Get above.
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
  // A JSON value of the wrong kind, text that is not JSON, and an empty file.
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

// Paths the command must refuse at start, before it serves or reads them whole: a FIFO would hang
// it and an endless device would run it out of memory.
TEST(SwitchServe, RefusesAnAnswerFileThatIsNoFileOrIsOverTheClientsCap) {
  qor::test::TempDir dir;
  const std::filesystem::path fifo = dir / "answer.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A valid object one byte past what the game would take.
  const std::string pad(qor::engine::kDefaultMaxBodyBytes - std::string(R"({"openAd":true,"pad":""})").size() + 1, 'x');
  WriteFile(dir / "big.json", R"({"openAd":true,"pad":")" + pad + R"("})");
  // The two values disagree, so taking either one would hide the other; the repeated key itself is
  // the fault.
  WriteFile(dir / "twice.json", R"({"appName":"qor","version":"1.0","openAd":false,"openAd":true})");
  // The brace is no hex digit, so it ends the \xBF escape and the bytes after the mark are a
  // complete JSON object.
  WriteFile(dir / "bom.json", "\xEF\xBB\xBF{\"version\":\"1.0\",\"openAd\":true}");
  ASSERT_EQ(std::filesystem::file_size(dir / "big.json"), qor::engine::kDefaultMaxBodyBytes + 1);
  struct Case {
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {fifo.string(), "is a FIFO"},
      {"/dev/zero", "is a character device"},
      {dir.Path().string(), "is a folder"},
      {(dir / "big.json").string(), "65537 bytes"},
      {(dir / "absent.json").string(), "No such file"},
      {(dir / "twice.json").string(), "\"openAd\" appears twice"},
      {(dir / "bom.json").string(), "byte-order mark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The time limit only ends a run that hangs.
    const test::CommandRun run = test::RunQor("switch-serve --port 0 --answer " + c.path, "timeout 20");
    // The timeout command exits with 124 when its limit passes, so a run that hangs fails here and
    // is not taken for a refusal.
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find(c.path), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("serving"), std::string::npos) << run.out;
  }
}

// The accepted side of the limit whose refused side is big.json. The object without padding is 24
// bytes, so with a cap of 65536 the pad is 65512 characters, one fewer than in the refused file.
TEST(SwitchServe, ServesAnAnswerOfExactlyTheCap) {
  qor::test::TempDir dir;
  const std::string pad(qor::engine::kDefaultMaxBodyBytes - std::string(R"({"openAd":true,"pad":""})").size(), 'x');
  const std::string answer = R"({"openAd":true,"pad":")" + pad + R"("})";
  ASSERT_EQ(answer.size(), qor::engine::kDefaultMaxBodyBytes);
  WriteFile(dir / "answer.json", answer);
  qor::test::ChildProcess serve({QOR_EXE, "switch-serve", "--port", "0", "--answer", (dir / "answer.json").string()});
  ASSERT_TRUE(serve.Started());
  const auto format = AddressFormat(serve);
  ASSERT_TRUE(format);
  const auto result = Get(std::regex_replace(*format, std::regex("\\{\\}"), "20106"));
  EXPECT_EQ(result.outcome, qor::engine::HttpOutcome::Success) << result.errorText;
  EXPECT_EQ(result.body, answer);
  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.Wait(10), 0);
}

}  // namespace
