/*
 * Drives an HttpClient against an HttpServer running in the same process on a loopback port, so
 * that real sockets are used but no outside network is needed. A test starts a request with Get,
 * which hands back an id, then calls Poll repeatedly through FrameLoop until the client reports
 * the id done, and collects the result with Take. Route is the server's handler and picks its
 * answer from the path alone, so the URL a test asks for decides which outcome it provokes. The
 * server's request count serves as independent evidence of what was really sent.
 */
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_server.h"
#include "platform/seconds_since.h"
#include "platform/socket_helpers.h"

namespace qor::engine {
namespace {

using Clock = std::chrono::steady_clock;

using testing::SecondsSince;

// Polls as a frame loop would until `done` holds or `limitSeconds` pass; remembers the longest
// single Poll, which must stay far below any time-out for the frame never to stall.
struct FrameLoop {
  // Held by reference, so the client must outlive the loop. Moving the client elsewhere does not
  // redirect the loop, which goes on polling the old object.
  HttpClient& client;
  double longestPollSeconds = 0;

  // Tests `done` before the first Poll, so a condition that already holds returns true without
  // touching the client. The limit is checked only between Polls: a Poll that blocked would
  // overrun it, and would show up in longestPollSeconds instead.
  template <typename Done>
  bool RunUntil(Done done, double limitSeconds = 10) {
    const auto start = Clock::now();
    while (!done()) {
      if (SecondsSince(start) > limitSeconds) return false;
      // Timed around Poll alone, so the sleep that follows is not counted against the client.
      const auto before = Clock::now();
      client.Poll();
      longestPollSeconds = std::max(longestPollSeconds, SecondsSince(before));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // A true result does not prove there is a reply to take: IsDone also holds for cancelled and
  // unknown ids, as tests below check.
  bool Await(RequestId id, double limitSeconds = 10) {
    return RunUntil([&] { return client.IsDone(id); }, limitSeconds);
  }
};

// Depends on nothing but the request, so answers to concurrent requests cannot affect one another.
// A path it does not know gets 404 with an empty body, which tells it apart from "/status/404",
// whose body is "status page".
HttpReply Route(const HttpRequest& request) {
  HttpReply reply;
  const std::string& path = request.path;
  if (path == "/ok") {
    reply.body = R"({"appName":"qor"})";
  } else if (path.starts_with("/status/")) {
    // 8 is the length of "/status/", so "/status/503" leaves "503". std::stoi throws if no number
    // follows.
    reply.status = std::stoi(path.substr(8));
    reply.body = "status page";
  } else if (path.starts_with("/bytes/")) {
    // 7 is the length of "/bytes/": "/bytes/65537" answers with 65537 characters.
    reply.body.assign(std::stoul(path.substr(7)), 'x');
  } else if (path == "/echo") {
    // The query arrives without its question mark, so "/echo?n=3" answers "n=3".
    reply.body = request.query;
  } else if (path == "/slow") {
    // Must stay well above the 4 s bounds in the tests below, which tell an abandoned answer from
    // an awaited one.
    reply.delaySeconds = 5;
    reply.body = "late";
  } else if (path == "/drop") {
    reply.closeWithoutAnswer = true;
  } else if (path == "/redirect") {
    reply.status = 302;
    reply.extraHeaders.emplace_back("Location", "/ok");
  } else if (path == "/redirect-loop") {
    reply.status = 302;
    // Leads back to itself, so the exchange ends only when the client gives up following. The
    // table then expects the last 302 to be reported.
    reply.extraHeaders.emplace_back("Location", "/redirect-loop");
  } else if (path == "/redirect-file") {
    reply.status = 302;
    // A redirect that leaves HTTP. The table expects the client to refuse it with a
    // ConnectionError that still carries status 302, and no file contents in the body.
    reply.extraHeaders.emplace_back("Location", "file:///etc/hostname");
  } else {
    reply.status = 404;
  }
  return reply;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Port 0 lets the system choose a free port, which Url reads back, so test runs side by side
    // do not collide.
    server = HttpServer::Start(0, &Route, &error);
    ASSERT_NE(server, nullptr) << error;
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server->Port()) + path;
  }

  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
  // returns a value. If the wait fails, Take still runs and its result goes to the caller.
  HttpResult Fetch(const std::string& url, HttpOptions options = {}) {
    const RequestId id = client.Get(url, options);
    EXPECT_NE(id, kNoRequest);
    EXPECT_TRUE(loop.Await(id)) << url << " did not finish";
    return client.Take(id);
  }

  // Members are destroyed in reverse order, so the client goes away while the server it may be
  // connected to still exists.
  std::unique_ptr<HttpServer> server;
  HttpClient client;
  FrameLoop loop{client};
};

// One row of the table: what to ask for, under which body cap, and the result expected. The error
// text has no column because it follows from the outcome: empty on Success, filled otherwise.
struct OutcomeCase {
  const char* path;
  size_t maxBodyBytes;
  HttpOutcome outcome;
  long status;
  std::string body;
};

class HttpOutcomeTest : public HttpClientTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(HttpOutcomeTest, MapsAnswersToOutcomes) {
  const OutcomeCase& c = GetParam();
  HttpOptions options;
  options.maxBodyBytes = c.maxBodyBytes;
  const HttpResult result = Fetch(Url(c.path), options);
  EXPECT_EQ(result.outcome, c.outcome) << c.path << ": " << result.errorText;
  EXPECT_EQ(result.status, c.status) << c.path;
  EXPECT_EQ(result.body, c.body) << c.path;
  EXPECT_EQ(result.errorText.empty(), c.outcome == HttpOutcome::Success) << result.errorText;
}

// Taken from the default options, but the 65536 and 65537 rows and the error text checked further
// down spell the number out. A new default means changing those too.
constexpr size_t kDefaultCap = HttpOptions{}.maxBodyBytes;

// The rows at 65536 and 65537 bytes pin the cap as inclusive: a body of exactly the cap succeeds,
// one byte more is a DataError. An oversized body is dropped whole, not cut short, while the
// status stays 200. With a cap of 4, "status page" is too long at 11 bytes. Status 0 means no
// answer arrived, as for "/drop".
INSTANTIATE_TEST_SUITE_P(
    Table, HttpOutcomeTest,
    ::testing::Values(
        OutcomeCase{"/ok", kDefaultCap, HttpOutcome::Success, 200, R"({"appName":"qor"})"},
        OutcomeCase{"/status/204", kDefaultCap, HttpOutcome::Success, 204, ""},
        OutcomeCase{"/status/404", kDefaultCap, HttpOutcome::ProtocolError, 404, "status page"},
        OutcomeCase{"/unknown", kDefaultCap, HttpOutcome::ProtocolError, 404, ""},
        OutcomeCase{"/status/500", kDefaultCap, HttpOutcome::ProtocolError, 500, "status page"},
        OutcomeCase{"/status/503", kDefaultCap, HttpOutcome::ProtocolError, 503, "status page"},
        OutcomeCase{"/bytes/65536", kDefaultCap, HttpOutcome::Success, 200,
                    std::string(65536, 'x')},
        OutcomeCase{"/bytes/65537", kDefaultCap, HttpOutcome::DataError, 200, ""},
        OutcomeCase{"/bytes/1048576", kDefaultCap, HttpOutcome::DataError, 200, ""},
        OutcomeCase{"/bytes/1", 0, HttpOutcome::DataError, 200, ""},
        OutcomeCase{"/status/200", 4, HttpOutcome::DataError, 200, ""},
        OutcomeCase{"/drop", kDefaultCap, HttpOutcome::ConnectionError, 0, ""},
        OutcomeCase{"/redirect", kDefaultCap, HttpOutcome::Success, 200, R"({"appName":"qor"})"},
        OutcomeCase{"/redirect-loop", kDefaultCap, HttpOutcome::ProtocolError, 302, ""},
        OutcomeCase{"/redirect-file", kDefaultCap, HttpOutcome::ConnectionError, 302, ""}));

TEST_F(HttpClientTest, OversizedBodyErrorNamesTheCap) {
  const HttpResult result = Fetch(Url("/bytes/1048576"));
  EXPECT_EQ(result.errorText, "response body larger than 65536 bytes");
}

TEST_F(HttpClientTest, RefusedPortIsConnectionError) {
  testing::RefusingPort refusing;
  ASSERT_NE(refusing.port, 0);
  const HttpResult result = Fetch("http://127.0.0.1:" + std::to_string(refusing.port) + "/ok");
  EXPECT_EQ(result.outcome, HttpOutcome::ConnectionError);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.errorText.starts_with("connection refused")) << result.errorText;
}

TEST_F(HttpClientTest, UrlsThatCannotBeFetchedAreConnectionErrors) {
  // Speaks TLS to a server that only talks plain HTTP, so the port accepts the connection but the
  // handshake cannot succeed.
  const std::string plainServerOverTls =
      "https://127.0.0.1:" + std::to_string(server->Port()) + "/ok";
  for (const std::string& url :
       {std::string("file:///etc/hostname"), std::string("ftp://127.0.0.1/x"),
        std::string("not a url"), std::string(""), plainServerOverTls}) {
    const HttpResult result = Fetch(url);
    EXPECT_EQ(result.outcome, HttpOutcome::ConnectionError) << url;
    EXPECT_FALSE(result.errorText.empty()) << url;
    EXPECT_TRUE(result.body.empty()) << url;
  }
}

// The lower bound of 0.45 s shows the client really waited for its 0.5 s time-out instead of
// failing at once, and the upper bound shows it did not sit out the delay. The last check limits
// any single Poll to 0.05 s, so the waiting was spread over many calls.
TEST_F(HttpClientTest, SlowServerTimesOutWhilePollNeverWaits) {
  HttpOptions options;
  options.timeoutSeconds = 0.5;
  const auto start = Clock::now();
  const HttpResult result = Fetch(Url("/slow"), options);
  const double elapsed = SecondsSince(start);

  EXPECT_EQ(result.outcome, HttpOutcome::ConnectionError);
  EXPECT_NE(result.errorText.find("time-out"), std::string::npos) << result.errorText;
  EXPECT_NE(result.errorText.find("0.5 s"), std::string::npos) << result.errorText;
  EXPECT_GE(elapsed, 0.45);
  EXPECT_LT(elapsed, 4.0) << "the 5 s answer must not be waited for";
  EXPECT_LT(loop.longestPollSeconds, 0.05);
}

// The server is running and reachable, so its count of 0 at the end shows that the offline client
// never contacted it. Offline requests still get ids and count as in flight, and a single Poll
// then fails all three.
TEST(HttpClientOfflineTest, EveryRequestFailsAtTheNextPollWithoutNetwork) {
  const auto server = HttpServer::Start(0, &Route);
  ASSERT_NE(server, nullptr);
  HttpClient offline = HttpClient::Offline();
  EXPECT_EQ(offline.Mode(), NetworkMode::Offline);

  std::vector<RequestId> ids;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(offline.Get("http://127.0.0.1:" + std::to_string(server->Port()) + "/ok"));
  }
  EXPECT_EQ(offline.InFlight(), 3u);
  EXPECT_FALSE(offline.IsDone(ids[0])) << "nothing completes before a Poll";

  offline.Poll();
  EXPECT_EQ(offline.InFlight(), 0u);
  for (const RequestId id : ids) {
    ASSERT_TRUE(offline.IsDone(id));
    const HttpResult result = offline.Take(id);
    EXPECT_EQ(result.outcome, HttpOutcome::ConnectionError);
    EXPECT_EQ(result.errorText, "network disabled for headless runs");
  }
  EXPECT_EQ(server->RequestCount(), 0);
}

// Every request carries its own number and the echo returns it, so answers handed to the wrong id
// would be noticed. InFlight drops to 0 while all 40 results still wait to be taken: it counts
// unfinished requests, not untaken ones.
TEST_F(HttpClientTest, ManyConcurrentRequestsEachGetTheirOwnAnswer) {
  constexpr int kCount = 40;
  std::vector<RequestId> ids;
  for (int i = 0; i < kCount; ++i) ids.push_back(client.Get(Url("/echo?n=" + std::to_string(i))));
  EXPECT_EQ(client.InFlight(), static_cast<size_t>(kCount));
  ASSERT_TRUE(loop.RunUntil([&] { return client.InFlight() == 0; }));

  for (int i = 0; i < kCount; ++i) {
    const HttpResult result = client.Take(ids[i]);
    EXPECT_EQ(result.outcome, HttpOutcome::Success) << result.errorText;
    EXPECT_EQ(result.body, "n=" + std::to_string(i));
  }
  EXPECT_EQ(server->RequestCount(), kCount);
}

TEST_F(HttpClientTest, CancelAbandonsARequestInFlight) {
  const RequestId slow = client.Get(Url("/slow"));
  // Waits until the server has counted the request, so that Cancel meets one that is truly under
  // way and not merely queued.
  ASSERT_TRUE(loop.RunUntil([&] { return server->RequestCount() == 1; }));
  client.Cancel(slow);
  EXPECT_EQ(client.InFlight(), 0u);
  EXPECT_TRUE(client.IsDone(slow)) << "nothing is left to wait for";
  EXPECT_EQ(client.Take(slow).errorText, "no such request (already taken or cancelled)");

  EXPECT_EQ(Fetch(Url("/ok")).outcome, HttpOutcome::Success) << "the client still works";
}

TEST_F(HttpClientTest, CancelBeforeAnyPollSendsNothing) {
  const RequestId dropped = client.Get(Url("/echo?dropped"));
  client.Cancel(dropped);
  const HttpResult kept = Fetch(Url("/echo?kept"));
  EXPECT_EQ(kept.body, "kept");
  // Only the kept request was counted, so Get by itself does not reach the server; sending waits
  // for a Poll.
  EXPECT_EQ(server->RequestCount(), 1);
}

TEST_F(HttpClientTest, ResultsAreTakenOnceAndCancelDropsAFinishedOne) {
  const RequestId first = client.Get(Url("/ok"));
  const RequestId second = client.Get(Url("/ok"));
  // No Poll has run yet, so the request cannot have finished. Taking it early reports an error but
  // leaves the request in place for the later Take.
  EXPECT_EQ(client.Take(first).errorText, "request still in flight");
  ASSERT_TRUE(loop.RunUntil([&] { return client.InFlight() == 0; }));

  EXPECT_EQ(client.Take(first).outcome, HttpOutcome::Success) << "an early Take did not eat it";
  EXPECT_EQ(client.Take(first).outcome, HttpOutcome::ConnectionError);
  client.Cancel(second);
  EXPECT_EQ(client.Take(second).errorText, "no such request (already taken or cancelled)");
  client.Cancel(12345);  // unknown ids are ignored
  EXPECT_TRUE(client.IsDone(12345));
}

TEST_F(HttpClientTest, DestroyingAClientWithRequestsInFlightDoesNotWait) {
  const auto start = Clock::now();
  {
    HttpClient shortLived;
    FrameLoop shortLoop{shortLived};
    shortLived.Get(Url("/slow"));
    // Makes sure the request has reached the server before the scope ends and the client is
    // destroyed.
    ASSERT_TRUE(shortLoop.RunUntil([&] { return server->RequestCount() == 1; }));
  }
  EXPECT_LT(SecondsSince(start), 4.0) << "the 5 s answer is not awaited";
}

TEST_F(HttpClientTest, MovedClientKeepsItsRequests) {
  const RequestId id = client.Get(Url("/ok"));
  HttpClient moved = std::move(client);
  // The fixture's own loop still refers to the client that was moved from, so the new one needs
  // its own loop. The id stays valid across the move.
  FrameLoop movedLoop{moved};
  ASSERT_TRUE(movedLoop.Await(id));
  EXPECT_EQ(moved.Take(id).outcome, HttpOutcome::Success);
  client = std::move(moved);  // the fixture's client is usable again for teardown
}

}  // namespace
}  // namespace qor::engine
