/*
 * Serves GET requests with one accept thread and one thread per connection. Start binds the
 * socket, creates a wake pipe and launches AcceptLoop; each accepted socket goes to Serve, which
 * reads the header, calls the handler and answers, one request per connection. Waits on sockets
 * and delays go through WaitFor, which also polls the pipe, so the one byte Stop writes wakes them
 * all. The accept thread alone handles the worker list and joins the workers before it ends, so
 * once Stop has joined it no connection thread is left.
 */
#include "platform/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

namespace qor::engine {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxHeaderBytes = 8 * 1024;
constexpr double kReadTimeoutSeconds = 5;    // for the whole request header
constexpr double kWriteTimeoutSeconds = 10;  // for the whole answer
constexpr double kLingerSeconds = 0.5;       // waiting for the client's close after answering
constexpr double kMaxDelaySeconds = 24 * 3600;
constexpr size_t kMaxConnections = 64;
constexpr int kListenBacklog = 64;

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;  // a client gone mid-answer must not raise SIGPIPE
#else
constexpr int kSendFlags = 0;
#endif

// NaN, zero and negative seconds all fail the test and give now, a deadline already reached. The
// cap keeps the conversion to clock ticks from overflowing on a huge value.
Clock::time_point After(double seconds) {
  if (!(seconds > 0)) return Clock::now();
  const double clamped = std::min(seconds, kMaxDelaySeconds);
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(clamped));
}

// Keeps the flags already set and adds one of each kind. Non-blocking matters because poll can
// report a socket ready that then has no data; close-on-exec keeps executed child programs from
// holding it open.
bool SetNonBlockingCloseOnExec(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
  const int fdFlags = fcntl(fd, F_GETFD, 0);
  return fdFlags >= 0 && fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) >= 0;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Header values come from our own handlers, but a stray line break would still split the answer.
std::string HeaderSafe(std::string_view text) {
  std::string safe(text);
  for (char& c : safe) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return safe;
}

std::string FormatAnswer(const HttpReply& reply) {
  // A status outside 100 to 599 goes out as 500, so 42 or 700 never reach the status line.
  const int status = reply.status >= 100 && reply.status <= 599 ? reply.status : 500;
  std::string text = "HTTP/1.1 " + std::to_string(status) + ' ' + ReasonPhrase(status) + "\r\n";
  text += "Content-Type: " + HeaderSafe(reply.contentType) + "\r\n";
  text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  for (const auto& [name, value] : reply.extraHeaders) {
    text += HeaderSafe(name) + ": " + HeaderSafe(value) + "\r\n";
  }
  text += "Connection: close\r\n\r\n";
  text += reply.body;
  return text;
}

HttpReply PlainReply(int status, std::string body) {
  HttpReply reply;
  reply.status = status;
  reply.contentType = "text/plain";
  reply.body = std::move(body);
  return reply;
}

size_t HeaderEnd(std::string_view data) {
  const size_t crlf = data.find("\r\n\r\n");
  if (crlf != std::string_view::npos) return crlf;
  return data.find("\n\n");
}

// Printable ASCII up to the first line break; the rest of the header is not looked at.
bool PlausibleRequestLine(std::string_view data) {
  for (const char c : data) {
    if (c == '\n') return true;
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned they fail the second.
    if (c != '\r' && (c < 0x20 || c > 0x7e)) return false;
  }
  return true;
}

// "GET /path?query HTTP/1.1" into its three words; false when the line has another shape.
bool SplitRequestLine(std::string_view line, std::string_view& method, std::string_view& target,
                      std::string_view& version) {
  // For "GET /a?x=1 HTTP/1.1\r" the spaces are at 3 and 10, so the target is the 6 characters from
  // 4, "/a?x=1". A third space, such as a doubled one, makes the line invalid. The results are
  // views into the caller's text, which must outlive them.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  const size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
    return false;
  }
  method = line.substr(0, first);
  target = line.substr(first + 1, second - first - 1);
  version = line.substr(second + 1);
  return !method.empty() && !target.empty() && version.starts_with("HTTP/1.");
}

}  // namespace

struct HttpServer::Impl {
  enum class Wait { Ready, TimedOut, Stopping };

  struct Worker {
    std::thread thread;
    std::atomic<bool> finished{false};
  };

  int listenFd = -1;
  int wakeRead = -1;  // becomes readable, and stays so, once Stop begins
  int wakeWrite = -1;
  uint16_t port = 0;
  Handler handler;
  std::mutex handlerMutex;
  std::atomic<int> requestCount{0};
  std::atomic<bool> stopping{false};
  std::thread acceptThread;
  std::vector<std::unique_ptr<Worker>> workers;  // touched by the accept thread only

  // Runs after the threads are joined, or when Start gives up halfway; -1 marks descriptors not
  // opened or already closed by Stop.
  ~Impl() {
    for (const int fd : {listenFd, wakeRead, wakeWrite}) {
      if (fd >= 0) close(fd);
    }
  }

  // Waits for `events` on `fd` (or only for the stop signal when fd < 0) until `deadline`.
  Wait WaitFor(int fd, short events, Clock::time_point deadline) const {
    while (true) {
      pollfd fds[2] = {{wakeRead, POLLIN, 0}, {fd, events, 0}};
      // Rounded up so that a remainder under a millisecond gives 1 and not 0, which would make the
      // loop spin until the deadline.
      const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      // Long waits go in slices of at most a minute; the loop comes back for the rest.
      const int timeoutMs = static_cast<int>(std::clamp<int64_t>(remaining.count(), 0, 60'000));
      const int ready = poll(fds, fd >= 0 ? 2 : 1, timeoutMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return Wait::Stopping;  // nothing sensible is left to wait for
      // Checked before fd, so a stop wins over waiting data. The byte in the pipe is never read,
      // so each thread that polls sees it.
      if (fds[0].revents != 0) return Wait::Stopping;
      // Errors and hang-ups also count as ready; the caller's next recv or send then reports them.
      if (fd >= 0 && fds[1].revents != 0) return Wait::Ready;
      if (Clock::now() >= deadline) return Wait::TimedOut;
    }
  }

  Wait WaitForever(int fd, short events) const {
    return WaitFor(fd, events, Clock::time_point::max());
  }

  enum class Header { Complete, TooLarge, NotHttp, Gone };

  // Reads the request header into `data`. Gone covers a client that was too slow or left, and a
  // server that stops. Bytes no request line can hold (a TLS hello, some other protocol) are
  // refused at once rather than after the read time-out.
  Header ReadHeader(int fd, std::string& data) const {
    const Clock::time_point deadline = After(kReadTimeoutSeconds);
    char chunk[2048];
    while (HeaderEnd(data) == std::string::npos) {
      if (!PlausibleRequestLine(data)) return Header::NotHttp;
      if (data.size() >= kMaxHeaderBytes) return Header::TooLarge;
      if (WaitFor(fd, POLLIN, deadline) != Wait::Ready) return Header::Gone;
      // Never reads beyond the limit: with 8000 bytes held, room is 192. A header that reaches
      // 8192 bytes without a blank line ends as TooLarge.
      const size_t room = std::min(sizeof(chunk), kMaxHeaderBytes - data.size());
      const ssize_t got = recv(fd, chunk, room, 0);
      if (got == 0) return Header::Gone;
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return Header::Gone;
      }
      data.append(chunk, static_cast<size_t>(got));
    }
    // The test in the loop has not seen the last chunk, so a request that arrives in one piece is
    // checked only here.
    return PlausibleRequestLine(data) ? Header::Complete : Header::NotHttp;
  }

  // Tries to send first and waits only when the socket buffer is full. One deadline covers all the
  // waits, and giving up is not reported to the caller.
  void SendAll(int fd, std::string_view data) const {
    const Clock::time_point deadline = After(kWriteTimeoutSeconds);
    while (!data.empty()) {
      const ssize_t sent = send(fd, data.data(), data.size(), kSendFlags);
      if (sent > 0) {
        data.remove_prefix(static_cast<size_t>(sent));
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
          WaitFor(fd, POLLOUT, deadline) == Wait::Ready) {
        continue;
      }
      return;  // the client left, stopped reading, or the server stops
    }
  }

  // Half-closes and lets the client read the answer before the socket goes: closing with unread
  // input would reset the connection and could discard the answer on the client's side.
  void FinishAnswer(int fd) const {
    shutdown(fd, SHUT_WR);
    const Clock::time_point deadline = After(kLingerSeconds);
    char sink[1024];
    while (WaitFor(fd, POLLIN, deadline) == Wait::Ready) {
      const ssize_t got = recv(fd, sink, sizeof(sink), 0);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        return;
      }
    }
  }

  void Answer(int fd, const HttpReply& reply) const {
    SendAll(fd, FormatAnswer(reply));
    FinishAnswer(fd);
  }

  HttpReply CallHandler(const HttpRequest& request) {
    // Serve runs on many threads, so the lock lets handlers run one at a time. It is released on
    // return, before any delay, so a delayed reply does not hold up other requests.
    std::lock_guard lock(handlerMutex);
    try {
      return handler ? handler(request) : PlainReply(404, "not found\n");
    } catch (...) {
      // An exception leaving a thread's function would end the whole process.
      return PlainReply(500, "handler failed\n");
    }
  }

  void Serve(int fd) {
    std::string header;
    switch (ReadHeader(fd, header)) {
      case Header::Gone: return;
      case Header::NotHttp: Answer(fd, PlainReply(400, "not an HTTP request\n")); return;
      case Header::TooLarge: Answer(fd, PlainReply(431, "request header too large\n")); return;
      case Header::Complete: break;
    }
    // Counts complete headers, including those answered with 400 or 405 below, but not clients
    // refused or lost while reading.
    requestCount.fetch_add(1);

    std::string_view method, target, version;
    const std::string_view firstLine = std::string_view(header).substr(0, header.find('\n'));
    if (!SplitRequestLine(firstLine, method, target, version)) {
      Answer(fd, PlainReply(400, "bad request line\n"));
      return;
    }
    if (method != "GET") {
      HttpReply reply = PlainReply(405, "only GET is served\n");
      reply.extraHeaders.emplace_back("Allow", "GET");
      Answer(fd, reply);
      return;
    }

    HttpRequest request;
    request.method = std::string(method);
    const size_t question = target.find('?');
    // Without a '?' question is npos and substr takes the whole target. "/a?x=1?y" gives path "/a"
    // and query "x=1?y"; neither is percent-decoded.
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) {
      request.query = std::string(target.substr(question + 1));
    }

    const HttpReply reply = CallHandler(request);
    // An fd of -1 waits for the stop signal alone, so a long delay ends early, without an answer,
    // when the server stops.
    if (reply.delaySeconds > 0 && WaitFor(-1, 0, After(reply.delaySeconds)) == Wait::Stopping) {
      return;
    }
    if (reply.closeWithoutAnswer) return;
    Answer(fd, reply);
  }

  // With all false it joins only workers that have set finished, so it hardly blocks; with all
  // true it waits for each. The join must come before the erase, since destroying a joinable
  // std::thread ends the process.
  void ReapWorkers(bool all) {
    std::erase_if(workers, [all](const std::unique_ptr<Worker>& worker) {
      if (!all && !worker->finished.load()) return false;
      if (worker->thread.joinable()) worker->thread.join();
      return true;
    });
  }

  void AcceptLoop() {
    while (!stopping.load()) {
      // Finished workers must go first, or they would still count towards the limit.
      ReapWorkers(false);
      if (workers.size() >= kMaxConnections) {
        // Full: new clients wait in the listen backlog until a connection ends.
        WaitFor(-1, 0, After(0.01));
        continue;
      }
      if (WaitForever(listenFd, POLLIN) != Wait::Ready) break;
      // The listening socket is non-blocking, so if the client has gone since the poll this
      // returns an error instead of hanging the loop.
      const int fd = accept(listenFd, nullptr, nullptr);
      if (fd < 0) {
        // Out of descriptors or similar: back off instead of spinning on the ready socket.
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED) {
          WaitFor(-1, 0, After(0.01));
        }
        continue;
      }
      if (!SetNonBlockingCloseOnExec(fd)) {
        close(fd);
        continue;
      }
      auto worker = std::make_unique<Worker>();
      Worker* raw = worker.get();
      try {
        // raw stays valid when the unique_ptr moves into workers, and the worker is not erased
        // before its thread is joined. The socket is closed before finished is set, so a reaped
        // worker has no open descriptor.
        raw->thread = std::thread([this, raw, fd] {
          Serve(fd);
          close(fd);
          raw->finished.store(true);
        });
      } catch (...) {
        close(fd);
        continue;
      }
      workers.push_back(std::move(worker));
    }
    ReapWorkers(true);
  }
};

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

HttpServer::~HttpServer() { Stop(); }

std::unique_ptr<HttpServer> HttpServer::Start(const std::string& bindAddress, uint16_t port,
                                              Handler handler, std::string* errorText) {
  const std::string where = bindAddress + ':' + std::to_string(port);
  auto fail = [&](const std::string& why) -> std::unique_ptr<HttpServer> {
    if (errorText != nullptr) *errorText = "cannot serve on " + where + ": " + why;
    return nullptr;
  };

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // Only numeric addresses are accepted, so no name lookup can block and a host name is refused.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(bindAddress.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (lookup != 0 || found == nullptr) {
    return fail(std::string("not a numeric address (") + gai_strerror(lookup) + ")");
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> address(found, &freeaddrinfo);

  auto impl = std::make_unique<Impl>();
  impl->handler = std::move(handler);
  impl->listenFd = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
  if (impl->listenFd < 0) return fail(std::strerror(errno));
  const int yes = 1;
  setsockopt(impl->listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  if (!SetNonBlockingCloseOnExec(impl->listenFd)) return fail(std::strerror(errno));
  if (bind(impl->listenFd, address->ai_addr, address->ai_addrlen) != 0) {
    return fail(std::strerror(errno));
  }
  if (listen(impl->listenFd, kListenBacklog) != 0) return fail(std::strerror(errno));

  sockaddr_storage bound{};
  socklen_t boundLength = sizeof(bound);
  // With port 0 the system picks a free port, so the real one is asked for after bind.
  if (getsockname(impl->listenFd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
    return fail(std::strerror(errno));
  }
  impl->port = ntohs(bound.ss_family == AF_INET6
                         ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                         : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);

  int wake[2];
  if (pipe(wake) != 0) return fail(std::strerror(errno));
  impl->wakeRead = wake[0];
  impl->wakeWrite = wake[1];
  if (!SetNonBlockingCloseOnExec(impl->wakeRead) || !SetNonBlockingCloseOnExec(impl->wakeWrite)) {
    return fail(std::strerror(errno));
  }

  // The thread uses the Impl address, which does not change when the unique_ptr moves into
  // HttpServer. Fields it reads must be set before this point.
  Impl* raw = impl.get();
  try {
    impl->acceptThread = std::thread([raw] { raw->AcceptLoop(); });
  } catch (...) {
    return fail("cannot start the accept thread");
  }
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

uint16_t HttpServer::Port() const { return _impl->port; }

int HttpServer::RequestCount() const { return _impl->requestCount.load(); }

// A second call finds no joinable thread and returns. It must not be called from a handler: it
// waits for the accept thread, which waits for that handler's own thread. The listening socket is
// closed only after the join, because the accept loop polls it until then.
void HttpServer::Stop() {
  if (!_impl->acceptThread.joinable()) return;
  _impl->stopping.store(true);
  const char signal = 1;
  while (write(_impl->wakeWrite, &signal, 1) < 0 && errno == EINTR) {
  }
  _impl->acceptThread.join();
  close(_impl->listenFd);
  _impl->listenFd = -1;
}

}  // namespace qor::engine
