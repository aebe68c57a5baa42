#pragma once
// A tiny HTTP/1.1 server that hands out fixed answers: the tests' stand-in for a remote switch,
// and what `qor switch-serve` runs. It is a tool, not part of the game loop, so it keeps its own
// threads: one accepts, and each connection gets one request, one answer, then is closed.
// Only GET is served (anything else gets 405). Request headers are capped at 8 KiB and must
// arrive within a few seconds, so a bad client cannot hang or flood it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qor::engine {

struct HttpRequest {
  std::string method;  // always "GET" by the time a handler sees it
  std::string path;    // the target before any '?', e.g. "/switch/42"
  std::string query;   // after the '?', without it; empty when absent
};

struct HttpReply {
  int status = 200;  // 100..599; anything else is answered as 500
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> extraHeaders;  // e.g. {"Location", "/x"}
  double delaySeconds = 0;          // wait this long before answering (slow-server tests)
  bool closeWithoutAnswer = false;  // drop the connection instead of answering
};

// Called once per GET. Calls are serialised by the server, so a handler needs no lock of its own;
// the reply's delay is served outside that lock, so a slow answer does not hold up the others.
using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

inline constexpr const char* kLoopbackAddress = "127.0.0.1";

class HttpServer {
 public:
  using Handler = HttpHandler;

  // Binds `bindAddress` (a numeric IPv4 or IPv6 address) on `port`, 0 picking a free one, and
  // starts serving. Null when the socket cannot be set up; `errorText`, when given, says why.
  static std::unique_ptr<HttpServer> Start(const std::string& bindAddress, uint16_t port,
                                           Handler handler, std::string* errorText = nullptr);
  static std::unique_ptr<HttpServer> Start(uint16_t port, Handler handler,
                                           std::string* errorText = nullptr) {
    return Start(kLoopbackAddress, port, std::move(handler), errorText);
  }

  ~HttpServer();  // stops
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t Port() const;
  // Requests whose header was read completely, whatever their method or answer.
  int RequestCount() const;
  // Stops accepting, drops connections still waiting (a delayed answer is abandoned at once) and
  // joins every thread. Safe to call twice.
  void Stop();

 private:
  struct Impl;
  explicit HttpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> _impl;
};

}  // namespace qor::engine
