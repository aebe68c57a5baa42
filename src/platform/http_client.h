#pragma once
// HTTP GET that never blocks a frame: requests are started by Get and driven by Poll, which the
// engine calls once per frame; Poll does what the sockets allow at that moment and returns.
// Single-threaded: one client belongs to the thread that polls it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qor::engine {

enum class HttpOutcome {
  Success,          // a 2xx answer, body within the cap
  ConnectionError,  // no answer: refused, unreachable, timed out, TLS failure, network disabled
  ProtocolError,    // an unusable answer: an error status (4xx, 5xx, a 3xx left after
                    // redirects), endless redirects, or a reply that is not HTTP
  DataError,        // an answer whose body could not be taken (larger than the cap)
};

const char* HttpOutcomeName(HttpOutcome outcome);

// The body-size cap a request has unless it sets its own; a server that means to be understood
// (our own `qor switch-serve`, for one) sends no more.
inline constexpr size_t kDefaultMaxBodyBytes = 64 * 1024;

struct HttpOptions {
  double timeoutSeconds = 100;                 // wall-clock, from Get to the last byte
  size_t maxBodyBytes = kDefaultMaxBodyBytes;  // a longer body is refused, never stored
};

struct HttpResult {
  HttpOutcome outcome = HttpOutcome::ConnectionError;
  long status = 0;        // the HTTP status, 0 when no answer came
  std::string errorText;  // empty on success
  std::string body;       // the answer's body, also for error statuses; empty on DataError
};

// Identifies one request of one client; never 0.
using RequestId = uint64_t;
inline constexpr RequestId kNoRequest = 0;

enum class NetworkMode {
  Online,
  Offline,  // every request fails at the next Poll; headless runs stay deterministic
};

inline constexpr const char* kNetworkDisabledText = "network disabled for headless runs";

class HttpClient {
 public:
  explicit HttpClient(NetworkMode mode = NetworkMode::Online);
  static HttpClient Offline() { return HttpClient(NetworkMode::Offline); }
  ~HttpClient();  // abandons whatever is still in flight
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  NetworkMode Mode() const;

  // Starts a GET of `url` (http or https only; TLS peers and host names are verified). Nothing
  // goes out before the next Poll. A request that cannot even start completes at the next Poll
  // as a ConnectionError, so callers have one path for every failure.
  RequestId Get(std::string url, HttpOptions options = {});
  // Drives every transfer as far as it can go without waiting, and completes finished ones.
  void Poll();
  // True once there is nothing left to wait for: the result is ready to Take, or the id is not
  // (or no longer) known here because it was taken or cancelled.
  bool IsDone(RequestId id) const;
  // Hands over a finished request's result and forgets the request. An id that is unknown or
  // still in flight gives a ConnectionError saying so; the request itself is not touched.
  HttpResult Take(RequestId id);
  // Abandons a request (in flight or finished) and drops its result; unknown ids are ignored.
  void Cancel(RequestId id);
  // Requests started and not yet finished.
  size_t InFlight() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace qor::engine
