#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "platform/http_server.h"

namespace Qor::App {

namespace {

// The answer file's text, when it holds one JSON object; otherwise an error saying why.
bool ReadAnswer(const std::string& path, std::string& body, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  body = text.str();
  const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded()) {
    error = path + " is not JSON; the switch answers a JSON object such as "
                   "{\"appName\":\"qor\",\"version\":\"1.0\",\"openAd\":true}";
    return false;
  }
  if (!parsed.is_object()) {
    error = path + " holds JSON but not an object; the switch answers an object such as "
                   "{\"appName\":\"qor\",\"version\":\"1.0\",\"openAd\":true}";
    return false;
  }
  return true;
}

// The host part of an address to reach the server at: every-address binds are reached on this
// machine's loopback, and an IPv6 address goes in brackets inside a URL.
std::string UrlHost(const std::string& bind) {
  if (bind == "0.0.0.0") return qor::engine::kLoopbackAddress;
  if (bind == "::") return "[::1]";
  return bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
}

}  // namespace

int RunSwitchServe(const ServeOptions& serve) {
  std::string body, error;
  if (!ReadAnswer(serve.answerFile, body, error)) {
    std::fprintf(stderr, "qor switch-serve: %s\n", error.c_str());
    return 1;
  }
  if (serve.port < 0 || serve.port > 65535) {
    std::fprintf(stderr, "qor switch-serve: --port must be 0 to 65535\n");
    return 1;
  }
  // The stop signals are blocked before the server's threads start, so they inherit the mask and
  // only this thread's sigwait takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  auto server = qor::engine::HttpServer::Start(
      serve.bind, static_cast<uint16_t>(serve.port),
      [body](const qor::engine::HttpRequest&) {
        qor::engine::HttpReply reply;
        reply.body = body;
        return reply;
      },
      &error);
  if (!server) {
    std::fprintf(stderr, "qor switch-serve: %s\n", error.c_str());
    return 1;
  }
  const std::string host = UrlHost(serve.bind);
  std::printf("serving %s at every path, listening on %s port %u\n", serve.answerFile.c_str(), serve.bind.c_str(),
              server->Port());
  std::printf("play against it with: --switch-url 'http://%s:%u/{}'\n", host.c_str(), server->Port());
  std::printf("stop with Ctrl+C\n");
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  std::printf("stopped after %d requests\n", server->RequestCount());
  server->Stop();
  return 0;
}

}  // namespace Qor::App
