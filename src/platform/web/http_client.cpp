// The web build's HTTP client until requests go through the browser's fetch: every request
// fails at the next Poll as a connection error, as with a dead network, so the start-up gate
// takes its offline path and no frame ever waits.
#include "platform/http_client.h"

#include <unordered_map>

namespace qor::engine {

namespace {
constexpr const char* kNoNetworkText = "no network in this build";
}  // namespace

struct HttpClient::Impl {
  NetworkMode mode = NetworkMode::Online;
  RequestId nextId = 1;
  struct Request {
    bool done = false;
    HttpResult result;
  };
  std::unordered_map<RequestId, Request> requests;
};

HttpClient::HttpClient(NetworkMode mode) : _impl(std::make_unique<Impl>()) { _impl->mode = mode; }
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

NetworkMode HttpClient::Mode() const { return _impl->mode; }

RequestId HttpClient::Get(std::string, HttpOptions) {
  const RequestId id = _impl->nextId++;
  Impl::Request& request = _impl->requests[id];
  request.result.outcome = HttpOutcome::ConnectionError;
  request.result.errorText = _impl->mode == NetworkMode::Offline ? kNetworkDisabledText : kNoNetworkText;
  return id;
}

void HttpClient::Poll() {
  for (auto& [id, request] : _impl->requests) request.done = true;
}

bool HttpClient::IsDone(RequestId id) const {
  const auto it = _impl->requests.find(id);
  return it == _impl->requests.end() || it->second.done;
}

HttpResult HttpClient::Take(RequestId id) {
  const auto it = _impl->requests.find(id);
  HttpResult result;
  if (it == _impl->requests.end()) {
    result.errorText = "no such request (already taken or cancelled)";
  } else if (!it->second.done) {
    result.errorText = "request still in flight";
  } else {
    result = std::move(it->second.result);
    _impl->requests.erase(it);
  }
  return result;
}

void HttpClient::Cancel(RequestId id) { _impl->requests.erase(id); }

size_t HttpClient::InFlight() const {
  size_t count = 0;
  for (const auto& [id, request] : _impl->requests) count += request.done ? 0 : 1;
  return count;
}

}  // namespace qor::engine
