#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "platform/http_client.h"
#include "platform/http_server.h"
#include "platform/json_record.h"

namespace Qor::App {

namespace {

constexpr const char* kExample = "{\"appName\":\"qor\",\"version\":\"1.0\",\"openAd\":true}";

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

// The whole of a regular file of at most `cap` bytes. A FIFO would hang the open and the read,
// and a device can be endless, so the kind is checked before the open, the open never waits, the
// kind is checked again on what was opened (the name may have changed hands in between), and no
// more than one byte past the cap is read.
bool ReadCappedFile(const std::string& path, size_t cap, std::string& text, std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    error = fmt::format("cannot read {}: {}", path, std::strerror(errno));
    return false;
  }
  auto refused = [&](const struct stat& seen) {
    if (!S_ISREG(seen.st_mode)) {
      error = fmt::format("{} is {}; the answer is read from a regular file", path, KindOf(seen.st_mode));
      return true;
    }
    if (static_cast<uintmax_t>(seen.st_size) > cap) {
      error = fmt::format("{} holds {} bytes; the game takes an answer of at most {} bytes", path, seen.st_size, cap);
      return true;
    }
    return false;
  };
  if (refused(info)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = fmt::format("cannot read {}: {}", path, std::strerror(errno));
    return false;
  }
  bool ok = fstat(fd, &info) == 0 && !refused(info);
  text.clear();
  char chunk[4096];
  while (ok && text.size() <= cap) {
    const ssize_t n = read(fd, chunk, std::min(sizeof chunk, cap + 1 - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = fmt::format("cannot read {}: {}", path, std::strerror(errno));
      ok = false;
    }
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  if (ok && text.size() > cap) {
    error = fmt::format("{} grew past {} bytes while it was read; the game takes an answer of at most that", path, cap);
    ok = false;
  }
  return ok;
}

// The answer file's text, when the game would take it as an answer: one JSON object within the
// client's body cap, naming each member once; otherwise an error saying why.
bool ReadAnswer(const std::string& path, std::string& body, std::string& error) {
  if (!ReadCappedFile(path, qor::engine::kDefaultMaxBodyBytes, body, error)) return false;
  nlohmann::json parsed;
  qor::engine::JsonError why;
  if (qor::engine::ParseJsonObject(body, parsed, &why)) return true;
  switch (why.fault) {
    case qor::engine::JsonFault::NotAnObject:
      error = fmt::format("{} holds JSON but not an object; the switch answers an object such as {}", path, kExample);
      break;
    case qor::engine::JsonFault::DuplicateMember:
      error = fmt::format("{}: {}; the game would take no answer from it", path, why.text);
      break;
    case qor::engine::JsonFault::Syntax:
    case qor::engine::JsonFault::None:
      error = fmt::format("{} is not JSON ({}); the switch answers a JSON object such as {}", path, why.text, kExample);
      break;
  }
  return false;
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
        // A game in a browser page, served from another origin, may read the answer; the
        // request it sends is a plain GET, so no preflight needs answering.
        reply.extraHeaders = {{"Access-Control-Allow-Origin", "*"}, {"Cache-Control", "no-store"}};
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
