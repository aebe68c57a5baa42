// HTTP GET in a page, through the browser's fetch. Requests run in the browser while the game
// runs its frames; Poll collects the ones that ended. The browser follows redirects and checks
// TLS itself; the time-out (from Get to the last byte) and the body cap are ours, and the body is
// read in pieces so a longer one is refused before it is kept.

#include <emscripten/emscripten.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/http_client.h"

namespace qor::engine {
namespace {

// Seven days is 604,800,000 ms, which fits the signed 32-bit delay of the browser's setTimeout; a
// delay past 2,147,483,647 ms would overflow there and fire at once.
constexpr double kMaxTimeoutSeconds = 7 * 24 * 3600.0;

// What a request ended as, as the page's side tells it.
enum class Ended { Running = 0, Answered = 1, NoAnswer = 2, TimedOut = 3, OverCap = 4, Refused = 5 };

// clang-format off
EM_JS(void, qor_fetch_start, (int id, const char* url, double timeoutMs, double maxBytes), {
  const requests = Module.qorFetches || (Module.qorFetches = new Map());
  const request = {ended: 0, status: 0, body: new Uint8Array(0), error: ""};
  requests.set(id, request);
  const abort = new AbortController();
  request.abort = abort;
  let href;
  try {
    href = new URL(UTF8ToString(url));
    if (href.protocol !== "http:" && href.protocol !== "https:") throw new Error("only http and https addresses are fetched");
  } catch (e) {
    // Set by hand, since neither the timer nor end exists yet: nothing has gone out, and the next
    // Poll reads 5 as Refused.
    request.ended = 5;
    request.error = String(e.message || e);
    return;
  }
  const timer = setTimeout(() => { request.timedOut = true; abort.abort(); }, timeoutMs);
  const end = (ended, error) => {
    if (request.ended) return;
    clearTimeout(timer);
    request.ended = ended;
    request.error = error || "";
  };
  (async () => {
    try {
      // fetch resolves once the headers are in, so the status is kept before the body is read and
      // a later time-out or cap still reports it. The one abort signal covers both the wait for
      // headers and the reads.
      const response = await fetch(href, {signal: abort.signal, cache: "no-store", redirect: "follow"});
      request.status = response.status;
      const reader = response.body ? response.body.getReader() : null;
      const pieces = [];
      let size = 0;
      while (reader) {
        const {done, value} = await reader.read();
        if (done) break;
        size += value.length;
        // Counted before the piece is kept. With a cap of 10, pieces of 6 and 4 bytes pass, while
        // 6 and 5 make 11 and are refused.
        if (size > maxBytes) {
          end(4);
          abort.abort();
          return;
        }
        pieces.push(value);
      }
      const body = new Uint8Array(size);
      let at = 0;
      for (const piece of pieces) { body.set(piece, at); at += piece.length; }
      request.body = body;
      end(1);
    } catch (e) {
      // An abort by the timer and a network failure both arrive here as exceptions; timedOut tells
      // them apart. After a cancel this still runs, on a request already out of the map, and
      // clears its timer.
      end(request.timedOut ? 3 : 2, String(e && e.message || e));
    }
  })();
});
EM_JS(int, qor_fetch_ended, (int id), {
  const request = Module.qorFetches && Module.qorFetches.get(id);
  return request ? request.ended : 2;
});
EM_JS(int, qor_fetch_status, (int id), {
  return Module.qorFetches.get(id).status;
});
EM_JS(int, qor_fetch_body_size, (int id), {
  return Module.qorFetches.get(id).body.length;
});
EM_JS(void, qor_fetch_body, (int id, char* out), {
  HEAPU8.set(Module.qorFetches.get(id).body, out);
});
// The caller owns the returned block and frees it. The size is in UTF-8 bytes plus the terminator:
// an é is one character in the page but takes 3 bytes here.
EM_JS(char*, qor_fetch_error, (int id), {
  const text = Module.qorFetches.get(id).error;
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
// Aborts a fetch that still runs and drops the page's copy of the body; an id no longer in the map
// is ignored.
EM_JS(void, qor_fetch_forget, (int id), {
  const requests = Module.qorFetches;
  const request = requests && requests.get(id);
  if (!request) return;
  if (!request.ended) request.abort.abort();
  requests.delete(id);
});
// clang-format on

HttpResult Failure(HttpOutcome outcome, std::string text, long status = 0) {
  HttpResult result;
  result.outcome = outcome;
  result.status = status;
  result.errorText = std::move(text);
  return result;
}

std::string ErrorText(int id) {
  char* text = qor_fetch_error(id);
  std::string copy = text;
  std::free(text);
  return copy;
}

double TimeoutMilliseconds(double seconds) {
  // NaN and non-positive time-outs mean "no time at all", never "wait forever".
  if (!(seconds > 0)) return 1;
  // Rounded up, so 0.0004 s becomes 1 ms and not 0; 2.5 s gives 2500, and an infinite time-out is
  // cut to the seven days.
  return std::max(1.0, std::ceil(std::min(seconds, kMaxTimeoutSeconds) * 1000));
}

// One request, from Get until Take or Cancel erases it. inBrowser means the page holds an entry to
// forget; done means result is final and Take may hand it out.
struct Transfer {
  bool inBrowser = false;  // false: failed before it went out, completes at the next Poll
  bool done = false;
  size_t maxBodyBytes = 0;
  double timeoutSeconds = 0;
  HttpResult result;
};

// Reads the page's entry, so it must run before Forget drops it. The status is 0 when no response
// headers came.
HttpResult ResultOf(int id, const Transfer& transfer, Ended ended) {
  const long status = qor_fetch_status(id);
  switch (ended) {
    case Ended::Answered: {
      std::string body(static_cast<size_t>(qor_fetch_body_size(id)), '\0');
      if (!body.empty()) qor_fetch_body(id, body.data());
      if (status >= 200 && status < 300) {
        HttpResult result;
        result.outcome = HttpOutcome::Success;
        result.status = status;
        result.body = std::move(body);
        return result;
      }
      HttpResult result = Failure(HttpOutcome::ProtocolError, fmt::format("server answered HTTP {}", status), status);
      result.body = std::move(body);  // an error page may say why
      return result;
    }
    case Ended::OverCap:
      return Failure(HttpOutcome::DataError, fmt::format("response body larger than {} bytes", transfer.maxBodyBytes),
                     status);
    case Ended::TimedOut:
      return Failure(HttpOutcome::ConnectionError,
                     fmt::format("no complete answer within {:g} s (time-out)", transfer.timeoutSeconds), status);
    case Ended::Refused: return Failure(HttpOutcome::ConnectionError, "request could not be set up: " + ErrorText(id));
    case Ended::NoAnswer:
    case Ended::Running: break;
  }
  // The browser tells a page no more than that (refused, unreachable, a CORS refusal alike).
  return Failure(HttpOutcome::ConnectionError, "connection refused or unreachable: " + ErrorText(id), status);
}

}  // namespace

struct HttpClient::Impl {
  NetworkMode mode = NetworkMode::Online;
  RequestId nextId = 1;
  std::unordered_map<RequestId, Transfer> transfers;

  // The page's side knows requests by a small number; ours never repeat within a run.
  static int PageId(RequestId id) { return static_cast<int>(id & 0x3fffffff); }

  // Clearing inBrowser makes a second call do nothing, as when the destructor meets a transfer
  // Poll already collected.
  void Forget(RequestId id, Transfer& transfer) {
    if (transfer.inBrowser) qor_fetch_forget(PageId(id));
    transfer.inBrowser = false;
  }
  ~Impl() {
    for (auto& [id, transfer] : transfers) Forget(id, transfer);
  }
};

HttpClient::HttpClient(NetworkMode mode) : _impl(std::make_unique<Impl>()) { _impl->mode = mode; }
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

NetworkMode HttpClient::Mode() const { return _impl->mode; }

// Does not report a failure to the caller here: offline too it returns an id, and the failure
// comes out through Poll, IsDone and Take like any other.
RequestId HttpClient::Get(std::string url, HttpOptions options) {
  Impl& impl = *_impl;
  const RequestId id = impl.nextId++;
  Transfer& transfer = impl.transfers[id];
  transfer.maxBodyBytes = options.maxBodyBytes;
  transfer.timeoutSeconds = options.timeoutSeconds;
  if (impl.mode == NetworkMode::Offline) {
    transfer.result = Failure(HttpOutcome::ConnectionError, kNetworkDisabledText);
    return id;
  }
  qor_fetch_start(Impl::PageId(id), url.c_str(), TimeoutMilliseconds(options.timeoutSeconds),
                  static_cast<double>(options.maxBodyBytes));
  transfer.inBrowser = true;
  return id;
}

// Entries are changed in place and not erased, which keeps the loop's iterators valid; a collected
// result waits in the map until Take or Cancel.
void HttpClient::Poll() {
  for (auto& [id, transfer] : _impl->transfers) {
    if (transfer.done) continue;
    if (!transfer.inBrowser) {
      transfer.done = true;  // failed before it went out
      continue;
    }
    const auto ended = static_cast<Ended>(qor_fetch_ended(Impl::PageId(id)));
    if (ended == Ended::Running) continue;
    transfer.result = ResultOf(Impl::PageId(id), transfer, ended);
    _impl->Forget(id, transfer);
    transfer.done = true;
  }
}

// An unknown id counts as done, so a loop waiting on a taken or cancelled request ends.
bool HttpClient::IsDone(RequestId id) const {
  const auto it = _impl->transfers.find(id);
  return it == _impl->transfers.end() || it->second.done;
}

// Hands a result out once: the entry is erased, and a second Take gets the failure text. Asking
// too early leaves the entry in place.
HttpResult HttpClient::Take(RequestId id) {
  const auto it = _impl->transfers.find(id);
  if (it == _impl->transfers.end()) return Failure(HttpOutcome::ConnectionError, "no such request (already taken or cancelled)");
  if (!it->second.done) return Failure(HttpOutcome::ConnectionError, "request still in flight");
  HttpResult result = std::move(it->second.result);
  _impl->transfers.erase(it);
  return result;
}

void HttpClient::Cancel(RequestId id) {
  const auto it = _impl->transfers.find(id);
  if (it == _impl->transfers.end()) return;
  _impl->Forget(id, it->second);
  _impl->transfers.erase(it);
}

// Counts what Poll has not yet collected, offline failures included; results waiting for Take are
// left out.
size_t HttpClient::InFlight() const {
  return static_cast<size_t>(std::count_if(_impl->transfers.begin(), _impl->transfers.end(),
                                           [](const auto& entry) { return !entry.second.done; }));
}

}  // namespace qor::engine
