#pragma once
// A remote switch on 127.0.0.1 for start-up tests: it answers with queued replies in order, then
// with its standing reply, and remembers the path of every request.

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/game.h"
#include "platform/http_server.h"

namespace test {

class SwitchServer {
 public:
  explicit SwitchServer(qor::engine::HttpReply standing) : standing_(std::move(standing)) {
    std::string error;
    server_ = qor::engine::HttpServer::Start(0, [this](const qor::engine::HttpRequest& request) {
      std::lock_guard lock(mutex_);
      paths_.push_back(request.path);
      if (queued_.empty()) return standing_;
      qor::engine::HttpReply reply = std::move(queued_.front());
      queued_.pop_front();
      return reply;
    }, &error);
    if (!server_) throw std::runtime_error("the switch server did not start: " + error);
  }

  static qor::engine::HttpReply Answer(std::string body, int status = 200) {
    qor::engine::HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
  }

  void SetStanding(qor::engine::HttpReply reply) {
    std::lock_guard lock(mutex_);
    standing_ = std::move(reply);
  }
  void Queue(qor::engine::HttpReply reply) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(reply));
  }
  std::vector<std::string> Paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
  }
  int Requests() const { return static_cast<int>(Paths().size()); }
  // Stops listening: from now on every connection is refused.
  void Stop() { server_->Stop(); }

  std::string AddressFormat() const { return "http://127.0.0.1:" + std::to_string(server_->Port()) + "/switch/{}"; }
  // Options for a game that asks this server, each request timing out after `timeoutSeconds`.
  Qor::GameOptions Options(double timeoutSeconds = 5) const {
    Qor::GameOptions options;
    options.switchUrl = AddressFormat();
    options.online = true;
    options.switchTimeoutSeconds = timeoutSeconds;
    return options;
  }

 private:
  mutable std::mutex mutex_;
  qor::engine::HttpReply standing_;
  std::deque<qor::engine::HttpReply> queued_;
  std::vector<std::string> paths_;
  std::unique_ptr<qor::engine::HttpServer> server_;
};

// Runs frames of 1/60 s until `done` holds, giving the network a moment of wall-clock time
// between frames as a real display would; false when `wallSeconds` pass first.
template <class World, class Pred>
bool FramesUntil(World& world, Pred done, double wallSeconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    world.GetGame().Frame();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

}  // namespace test
