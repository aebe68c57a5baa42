/*
 * Tests HttpServer from the outside by writing raw bytes to a loopback socket and comparing the
 * bytes that come back, which allows malformed requests that a proper HTTP client would not send.
 * The fixture's Handle answers by path and records what it was given. It runs on a thread other
 * than the test's, so what it records is guarded by a mutex or atomic. Its call count shows
 * whether the server rejected a request by itself or passed it on.
 */
#include "platform/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/seconds_since.h"
#include "platform/socket_helpers.h"

namespace qor::engine {
namespace {

using testing::LoopbackSocket;
using testing::SecondsSince;
using Clock = std::chrono::steady_clock;

// Waits for something another thread brings about. The condition is tested before the time limit,
// so one that already holds returns true at once.
bool PollUntil(const std::function<bool()>& condition, double limitSeconds = 5) {
  const auto start = Clock::now();
  while (!condition()) {
    if (SecondsSince(start) > limitSeconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Reading to the end works because the server closes the connection after its answer. A failed
// connection yields a text that matches no expected answer, so the calling test fails with a
// readable reason.
std::string Exchange(uint16_t port, const std::string& request) {
  LoopbackSocket client(port);
  if (client.fd < 0 || !client.Send(request)) return "connect or send failed";
  return client.ReadToEnd();
}

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server = HttpServer::Start(0, [this](const HttpRequest& request) { return Handle(request); },
                               &error);
    ASSERT_NE(server, nullptr) << error;
    ASSERT_NE(server->Port(), 0);
  }

  // Called by the server while the test thread is blocked on its socket or polling. The request is
  // recorded and counted before the path is looked at, so "/throws" counts as handled too.
  HttpReply Handle(const HttpRequest& request) {
    {
      // Held only while the strings are copied, not while the reply is built.
      std::lock_guard lock(seenMutex);
      lastPath = request.path;
      lastQuery = request.query;
    }
    handled.fetch_add(1);
    HttpReply reply;
    if (request.path == "/hello") {
      reply.body = R"({"hello":true})";
    } else if (request.path == "/slow") {
      // Far longer than any test waits, so only an abandoned delay lets the Stop test pass.
      reply.delaySeconds = 30;
    } else if (request.path == "/drop") {
      reply.closeWithoutAnswer = true;
    } else if (request.path == "/odd-status") {
      // Not a valid HTTP status. The table expects the server to send 500 in its place.
      reply.status = 42;
    } else if (request.path == "/throws") {
      throw std::runtime_error("handler bug");
    } else {
      reply.status = 404;
      reply.body = "no such thing";
    }
    return reply;
  }

  std::unique_ptr<HttpServer> server;
  std::atomic<int> handled{0};
  std::mutex seenMutex;
  std::string lastPath, lastQuery;
};

// Compares the whole answer, so header order and spelling are fixed here as well. Content-Length
// 14 is the size of {"hello":true}.
TEST_F(HttpServerTest, AnswersGetWithStatusTypeLengthAndBody) {
  const std::string answer =
      Exchange(server->Port(), "GET /hello?app=7 HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(answer,
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 14\r\n"
            "Connection: close\r\n\r\n{\"hello\":true}");
  std::lock_guard lock(seenMutex);
  EXPECT_EQ(lastPath, "/hello");
  EXPECT_EQ(lastQuery, "app=7");
  EXPECT_EQ(server->RequestCount(), 1);
}

// The request is a std::string rather than a C string because one row contains zero bytes.
struct RawCase {
  const char* name;
  std::string request;
  const char* statusLine;  // the answer's first line; "" for no answer at all
  bool reachesHandler;
};

class HttpServerRawTest : public HttpServerTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(HttpServerRawTest, AnswersOddRequestsWithoutTheHandlerWhenItMust) {
  const RawCase& c = GetParam();
  const std::string answer = Exchange(server->Port(), c.request);
  // An empty answer has no line end, so find gives npos and substr returns the empty string, which
  // matches the row that expects no answer.
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.statusLine) << c.name;
  EXPECT_EQ(handled.load(), c.reachesHandler ? 1 : 0) << c.name;
}

// In the rows marked false the server must answer by itself, before any handler runs. The "tls
// hello" row passes its length, 11, explicitly: without it the string would end at its first zero
// byte, after four bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpServerRawTest,
    ::testing::Values(
        RawCase{"unknown path", "GET /nope HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", true},
        RawCase{"bare newlines", "GET /hello HTTP/1.0\n\n", "HTTP/1.1 200 OK", true},
        RawCase{"post", "POST /hello HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
                "HTTP/1.1 405 Method Not Allowed", false},
        RawCase{"head", "HEAD /hello HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", false},
        RawCase{"not http", "hello there\r\n\r\n", "HTTP/1.1 400 Bad Request", false},
        RawCase{"extra word", "GET /a b HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", false},
        RawCase{"tls hello", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),
                "HTTP/1.1 400 Bad Request", false},
        RawCase{"http/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", "HTTP/1.1 400 Bad Request",
                false},
        RawCase{"header too large",
                "GET /hello HTTP/1.1\r\nX-Pad: " + std::string(9000, 'a') + "\r\n\r\n",
                "HTTP/1.1 431 Request Header Fields Too Large", false},
        RawCase{"status out of range", "GET /odd-status HTTP/1.1\r\n\r\n",
                "HTTP/1.1 500 Internal Server Error", true},
        RawCase{"handler throws", "GET /throws HTTP/1.1\r\n\r\n",
                "HTTP/1.1 500 Internal Server Error", true},
        RawCase{"close without answer", "GET /drop HTTP/1.1\r\n\r\n", "", true}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in these names, so "http/2 preface"
      // becomes "http_2_preface". Row names must still differ after this replacement. The cast is
      // needed because isalnum is undefined for negative char values.
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// One client sends nothing and another stops in the middle of a header, and both stay connected
// while a third is served. The count of 1 shows that an unfinished request is not counted.
TEST_F(HttpServerTest, SilentClientDoesNotHoldUpOthers) {
  LoopbackSocket silent(server->Port());
  ASSERT_GE(silent.fd, 0);
  LoopbackSocket halfHeader(server->Port());
  ASSERT_TRUE(halfHeader.Send("GET /hello HTTP/1.1\r\nHost:"));

  const std::string answer = Exchange(server->Port(), "GET /hello HTTP/1.1\r\n\r\n");
  EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(server->RequestCount(), 1);
}

TEST_F(HttpServerTest, StopDoesNotWaitForSilentClientsOrDelayedAnswers) {
  LoopbackSocket silent(server->Port());
  LoopbackSocket waiting(server->Port());
  ASSERT_TRUE(waiting.Send("GET /slow HTTP/1.1\r\n\r\n"));
  // Stop must find the delayed answer already pending, so the test waits until the handler has
  // run.
  ASSERT_TRUE(PollUntil([&] { return handled.load() == 1; }));

  const auto start = Clock::now();
  server->Stop();
  EXPECT_LT(SecondsSince(start), 2.0) << "the 30 s delay must be abandoned, not served";
  EXPECT_EQ(waiting.ReadToEnd(2), "") << "an abandoned answer is not sent";
  server->Stop();  // twice is harmless
}

TEST_F(HttpServerTest, StoppedServerRefusesConnections) {
  // Read while the server is still running, because the test needs the number after Stop.
  const uint16_t port = server->Port();
  server->Stop();
  LoopbackSocket late(port);
  EXPECT_LT(late.fd, 0);
}

// `first` stays alive throughout, so its port is taken when the second server asks for it. The
// error must name that port.
TEST(HttpServerStartTest, ReportsWhyItCannotServe) {
  const auto first = HttpServer::Start(0, nullptr);
  ASSERT_NE(first, nullptr);
  std::string error;
  EXPECT_EQ(HttpServer::Start(kLoopbackAddress, first->Port(), nullptr, &error), nullptr);
  EXPECT_NE(error.find(std::to_string(first->Port())), std::string::npos) << error;

  // Without this, text left from the first failure would satisfy the last check.
  error.clear();
  EXPECT_EQ(HttpServer::Start("localhost", 0, nullptr, &error), nullptr) << "numeric only";
  EXPECT_FALSE(error.empty());
}

TEST(HttpServerStartTest, ServesWithoutHandlerAsNotFound) {
  const auto server = HttpServer::Start(0, nullptr);
  ASSERT_NE(server, nullptr);
  const std::string answer = Exchange(server->Port(), "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 404 Not Found");
}

}  // namespace
}  // namespace qor::engine
