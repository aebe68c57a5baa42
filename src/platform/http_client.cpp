/*
 * Runs HTTP GETs through one libcurl multi handle without blocking the caller. Get stores a
 * Transfer under a new id and adds its easy handle to the multi handle; Poll lets libcurl move
 * data, ReceiveBody gathers the body, and Finish turns the end code into an HttpResult that Take
 * hands out. A request that cannot start is parked as Failing and completes at the next Poll, so
 * both kinds end in the same Done state. libcurl is reached through the function pointers in
 * CurlLibrary, so CurlReady must succeed before a handle is made.
 */
#include "platform/http_client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include "platform/shared_library.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace qor::engine {

namespace {

constexpr long kMaxRedirects = 5;
constexpr double kMaxTimeoutSeconds = 7 * 24 * 3600.0;
// Redirects may not lead a request to file:, ftp: or anything else that is not the web.
constexpr const char* kAllowedProtocols = "http,https";

#ifdef QOR_VERSION_TEXT
constexpr const char* kUserAgent = "qor/" QOR_VERSION_TEXT;
#else
constexpr const char* kUserAgent = "qor";
#endif

// libcurl is opened the first time the network is asked for, not linked: the commands that
// never go online (sim, balance, drive and shot without a switch address) then start without
// loading it and the thirty libraries it pulls in.
#define QOR_CURL_FUNCTIONS(X)                                                                   \
  X(global_init) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_strerror) X(easy_cleanup)  \
  X(multi_init) X(multi_add_handle) X(multi_remove_handle) X(multi_perform) X(multi_info_read)  \
  X(multi_strerror) X(multi_cleanup)

// Each function under its name less the library's prefix: Curl().easy_init() is curl_easy_init.
struct CurlLibrary {
// decltype takes the exact signature from curl.h without linking the function. A name added to
// QOR_CURL_FUNCTIONS gets both its pointer here and its lookup in Curl().
#define QOR_CURL_POINTER(name) decltype(&curl_##name) name = nullptr;
  QOR_CURL_FUNCTIONS(QOR_CURL_POINTER)
#undef QOR_CURL_POINTER
  std::string error;  // why it could not be opened; empty when every function was found
};

const CurlLibrary& Curl() {
  static const CurlLibrary library = [] {
    CurlLibrary lib;
    SharedLibrary opened("libcurl.so.4");
#define QOR_CURL_BIND(name) opened.Bind(lib.name, "curl_" #name);
    QOR_CURL_FUNCTIONS(QOR_CURL_BIND)
#undef QOR_CURL_BIND
    lib.error = opened.Error();
    return lib;
  }();
  return library;
}

// libcurl wants one global set-up before the first handle; it stays for the process.
bool CurlReady() {
  static std::once_flag once;
  static bool ready = false;
  // The error test comes first because global_init may be called only when the library was opened.
  // A failed set-up is final for the process: later calls just return false.
  std::call_once(once, [] { ready = Curl().error.empty() && Curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

long TimeoutMilliseconds(double seconds) {
  // NaN and non-positive time-outs mean "no time at all", not libcurl's 0 = "wait forever".
  if (!(seconds > 0)) return 1;
  // Rounding up keeps a tiny time-out from becoming 0: 0.0004 s is 0.4 ms and gives 1. The cap of
  // seven days is 604,800,000 ms, which fits a 32-bit long.
  return std::max(1L, static_cast<long>(std::ceil(std::min(seconds, kMaxTimeoutSeconds) * 1000)));
}

enum class TransferState {
  Failing,  // failed before it went out; completes at the next Poll
  Running,  // its easy handle is in the multi handle
  Done,     // result ready to take
};

// One request from Get to Take. libcurl keeps raw pointers to this object, so it must not move
// while the easy handle lives; the map holds it by unique_ptr, which keeps it in place through a
// rehash.
struct Transfer {
  TransferState state = TransferState::Failing;  // Running only once libcurl has it
  CURL* easy = nullptr;
  size_t maxBodyBytes = 0;
  double timeoutSeconds = 0;
  bool overCap = false;
  std::string body;
  HttpResult result;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Takes the body as it arrives, growing the buffer only up to the cap; returning less than was
// offered makes libcurl abort the transfer with CURLE_WRITE_ERROR.
size_t ReceiveBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  std::string& body = transfer->body;
  // The body never exceeds the cap, so the subtraction cannot wrap, whereas adding length to the
  // size first could overflow.
  if (length > transfer->maxBodyBytes - body.size()) {
    transfer->overCap = true;
    return 0;
  }
  const size_t needed = body.size() + length;
  if (needed > body.capacity()) {
    // Doubling keeps copies few, and the cap bounds the request: with a cap of 65536, a capacity
    // of 40000 and 56384 bytes needed, 80000 is cut to 65536.
    body.reserve(std::min(transfer->maxBodyBytes, std::max(needed, body.capacity() * 2)));
  }
  body.append(data, length);
  return length;
}

HttpResult Failure(HttpOutcome outcome, std::string text, long status = 0) {
  HttpResult result;
  result.outcome = outcome;
  result.status = status;
  result.errorText = std::move(text);
  return result;
}

std::string CurlErrorText(const Transfer& transfer, CURLcode code) {
  return transfer.errorBuffer[0] != '\0' ? std::string(transfer.errorBuffer)
                                         : std::string(Curl().easy_strerror(code));
}

// Must run before the easy handle is released, since the status is read from it. On CURLE_OK the
// body is moved out of the transfer, whatever the status.
HttpResult ResultOf(Transfer& transfer, CURLcode code) {
  long status = 0;
  Curl().easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  switch (code) {
    case CURLE_OK: {
      if (status >= 200 && status < 300) {
        HttpResult result;
        result.outcome = HttpOutcome::Success;
        result.status = status;
        result.body = std::move(transfer.body);
        return result;
      }
      HttpResult result = Failure(HttpOutcome::ProtocolError,
                                  fmt::format("server answered HTTP {}", status), status);
      result.body = std::move(transfer.body);  // an error page may say why
      return result;
    }
    case CURLE_WRITE_ERROR:
      // Without overCap the write error did not come from the size limit, and it ends in the
      // general ConnectionError below.
      if (transfer.overCap) {
        return Failure(HttpOutcome::DataError,
                       fmt::format("response body larger than {} bytes", transfer.maxBodyBytes),
                       status);
      }
      break;
    case CURLE_OPERATION_TIMEDOUT:
      return Failure(HttpOutcome::ConnectionError,
                     fmt::format("no complete answer within {:g} s (time-out)",
                                 transfer.timeoutSeconds),
                     status);
    case CURLE_COULDNT_CONNECT:
      return Failure(HttpOutcome::ConnectionError,
                     "connection refused or unreachable: " + CurlErrorText(transfer, code));
    case CURLE_TOO_MANY_REDIRECTS:
      return Failure(HttpOutcome::ProtocolError,
                     "server redirects in circles: " + CurlErrorText(transfer, code), status);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return Failure(HttpOutcome::ProtocolError,
                     "answer is not valid HTTP: " + CurlErrorText(transfer, code), status);
    case CURLE_BAD_CONTENT_ENCODING:
      return Failure(HttpOutcome::DataError,
                     "response body cannot be decoded: " + CurlErrorText(transfer, code), status);
    default: break;
  }
  return Failure(HttpOutcome::ConnectionError, CurlErrorText(transfer, code), status);
}

// Sets up the easy handle; false (with the reason) when libcurl refuses an option.
bool Configure(Transfer& transfer, const std::string& url, std::string& why) {
  CURL* easy = transfer.easy;
  CURLcode code = CURLE_OK;
  // Stops at the first refused option, so code keeps that reason. easy_setopt is variadic, so
  // numbers must be passed as long, hence the 1L and 2L.
  auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = Curl().easy_setopt(easy, option, value);
  };
  set(CURLOPT_ERRORBUFFER, transfer.errorBuffer);
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PRIVATE, static_cast<void*>(&transfer));
  set(CURLOPT_WRITEFUNCTION, &ReceiveBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
  // A signal-based resolver time-out would interrupt the game's own thread.
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_TIMEOUT_MS, TimeoutMilliseconds(transfer.timeoutSeconds));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, kMaxRedirects);
  set(CURLOPT_USERAGENT, kUserAgent);
  if (code != CURLE_OK) why = Curl().easy_strerror(code);
  return code == CURLE_OK;
}

}  // namespace

struct HttpClient::Impl {
  NetworkMode mode = NetworkMode::Online;
  CURLM* multi = nullptr;
  RequestId nextId = 1;
  std::unordered_map<RequestId, std::unique_ptr<Transfer>> transfers;
  std::vector<RequestId> failing;  // in the order they were started
  size_t running = 0;

  ~Impl() {
    for (auto& [id, transfer] : transfers) Release(*transfer);
    if (multi != nullptr) Curl().multi_cleanup(multi);
  }

  // Undoes what Get set up, in the order libcurl asks for: out of the multi handle first, then
  // cleaned up. A second call does nothing, because easy is null by then.
  void Release(Transfer& transfer) {
    if (transfer.easy == nullptr) return;
    if (transfer.state == TransferState::Running) {
      Curl().multi_remove_handle(multi, transfer.easy);
      --running;
    }
    Curl().easy_cleanup(transfer.easy);
    transfer.easy = nullptr;
  }

  void FailAtNextPoll(RequestId id, Transfer& transfer, std::string text) {
    Release(transfer);
    transfer.state = TransferState::Failing;
    transfer.result = Failure(HttpOutcome::ConnectionError, std::move(text));
    failing.push_back(id);
  }

  void Finish(Transfer& transfer, CURLcode code) {
    // The result is read before Release frees the handle, and the state changes after it, because
    // Release needs to see Running to detach the handle and lower the count.
    transfer.result = ResultOf(transfer, code);
    Release(transfer);
    transfer.state = TransferState::Done;
    transfer.body = std::string();  // give back whatever the result did not take
  }
};

HttpClient::HttpClient(NetworkMode mode) : _impl(std::make_unique<Impl>()) {
  _impl->mode = mode;
  if (mode == NetworkMode::Online && CurlReady()) _impl->multi = Curl().multi_init();
}

HttpClient::~HttpClient() = default;
// Transfers stay where they are because only the Impl pointer moves. A moved-from client has a
// null _impl and may only be assigned to or destroyed.
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

NetworkMode HttpClient::Mode() const { return _impl->mode; }

RequestId HttpClient::Get(std::string url, HttpOptions options) {
  Impl& impl = *_impl;
  const RequestId id = impl.nextId++;
  auto owned = std::make_unique<Transfer>();
  Transfer& transfer = *owned;
  // Stored before the set-up steps that can fail, so each path below returns an id that Poll can
  // complete. The transfer starts as Failing, which keeps Release from detaching a handle that was
  // never added.
  impl.transfers.emplace(id, std::move(owned));
  transfer.maxBodyBytes = options.maxBodyBytes;
  transfer.timeoutSeconds = options.timeoutSeconds;

  if (impl.mode == NetworkMode::Offline) {
    impl.FailAtNextPoll(id, transfer, kNetworkDisabledText);
    return id;
  }
  // multi is tested first: without it the library may not be loaded, and easy_init must not be
  // called.
  if (impl.multi == nullptr || (transfer.easy = Curl().easy_init()) == nullptr) {
    impl.FailAtNextPoll(id, transfer,
                        "the HTTP library could not be set up" + (Curl().error.empty() ? "" : ": " + Curl().error));
    return id;
  }
  std::string why;
  if (!Configure(transfer, url, why)) {
    impl.FailAtNextPoll(id, transfer, "request could not be set up: " + why);
    return id;
  }
  const CURLMcode added = Curl().multi_add_handle(impl.multi, transfer.easy);
  if (added != CURLM_OK) {
    impl.FailAtNextPoll(id, transfer,
                        std::string("request could not start: ") + Curl().multi_strerror(added));
    return id;
  }
  transfer.state = TransferState::Running;
  ++impl.running;
  return id;
}

void HttpClient::Poll() {
  Impl& impl = *_impl;
  for (const RequestId id : impl.failing) {
    const auto it = impl.transfers.find(id);
    if (it != impl.transfers.end() && it->second->state == TransferState::Failing) {
      it->second->state = TransferState::Done;
    }
  }
  impl.failing.clear();

  // Failing requests are completed above this return, since an offline client has nothing running.
  if (impl.running == 0) return;
  int stillRunning = 0;
  Curl().multi_perform(impl.multi, &stillRunning);
  int queued = 0;
  while (CURLMsg* message = Curl().multi_info_read(impl.multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    void* user = nullptr;
    Curl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
    // Finish removes the handle from multi, which invalidates message, so the result code is
    // passed by value beforehand.
    if (user != nullptr) impl.Finish(*static_cast<Transfer*>(user), message->data.result);
  }
}

bool HttpClient::IsDone(RequestId id) const {
  const auto it = _impl->transfers.find(id);
  return it == _impl->transfers.end() || it->second->state == TransferState::Done;
}

HttpResult HttpClient::Take(RequestId id) {
  const auto it = _impl->transfers.find(id);
  if (it == _impl->transfers.end()) {
    return Failure(HttpOutcome::ConnectionError, "no such request (already taken or cancelled)");
  }
  if (it->second->state != TransferState::Done) {
    return Failure(HttpOutcome::ConnectionError, "request still in flight");
  }
  // Moved out before erase destroys the transfer. No Release is needed, as a Done transfer has
  // already given up its easy handle.
  HttpResult result = std::move(it->second->result);
  _impl->transfers.erase(it);
  return result;
}

void HttpClient::Cancel(RequestId id) {
  const auto it = _impl->transfers.find(id);
  if (it == _impl->transfers.end()) return;
  // Transfer has no destructor to free its easy handle, so erasing without Release would leave it
  // in the multi handle.
  _impl->Release(*it->second);
  _impl->transfers.erase(it);
}

// Counts Failing ones too: on a fresh offline client one Get makes this 1, and the next Poll
// brings it back to 0, even before Take.
size_t HttpClient::InFlight() const {
  return static_cast<size_t>(std::count_if(
      _impl->transfers.begin(), _impl->transfers.end(),
      [](const auto& entry) { return entry.second->state != TransferState::Done; }));
}

}  // namespace qor::engine
