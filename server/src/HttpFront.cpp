// The HTTP side of the ranking service. A few event-loop threads accept, read, frame and answer
// every connection; a pool of workers runs the operations that wait on the database. An idle,
// slow or half-sent connection holds no thread, only its socket and buffers, within a cap per
// client address, so one client cannot take the places everyone else needs.
#include "HttpFront.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "HttpRequest.h"
#include "RateLimiter.h"
#include "Text.h"

namespace ranking {

namespace {

using Clock = std::chrono::steady_clock;

// How often deadlines are looked at: the precision of every time-out.
constexpr std::chrono::milliseconds sweepInterval{100};
// A client that reads none of its reply for this long is dropped.
constexpr std::chrono::milliseconds writeTimeout{5000};
// After a refusal the rest of what the client sends is read and dropped, within these bounds, so
// that closing does not reset the connection before the client has read the refusal.
constexpr std::chrono::milliseconds lingerTime{2000};
constexpr std::size_t lingerBytes = 8u << 20;
constexpr std::size_t readChunk = 16384;
constexpr int maxLoops = 4;

std::string jsonError(const std::string& message) {
    std::string body = "{\"error\":";
    appendJsonString(body, message);
    return body + "}";
}

const char* reasonPhrase(int status) {
    static const std::pair<int, const char*> phrases[] = {
        {200, "OK"},
        {400, "Bad Request"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {422, "Unprocessable Entity"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {503, "Service Unavailable"},
        {505, "HTTP Version Not Supported"},
    };
    for (const auto& [code, phrase] : phrases)
        if (code == status) return phrase;
    return status < 400 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
}

std::string responseHead(int status, std::size_t length, bool noStore, bool close, const char* extra = "") {
    std::string head =
        "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
        "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(length) +
        "\r\n";
    if (noStore) head += "Cache-Control: no-store\r\n";
    if (close) head += "Connection: close\r\n";
    head += extra;
    head += "\r\n";
    return head;
}

// One line at a time, whole, whichever thread writes it.
void logLine(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::cerr << line << std::flush;
}

std::string peerAddress(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
    } else if (addr.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        // An IPv4 client of a dual-stack socket counts as its IPv4 address.
        if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr))
            inet_ntop(AF_INET, a.sin6_addr.s6_addr + 12, text, sizeof text);
        else
            inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    }
    return text;
}

int loopCount(int asked) {
    if (asked > 0) return asked;
    cpu_set_t cpus;
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return std::clamp(usable, 1, maxLoops);
}

// Raises the open-file limit to what the system allows; the connections that fit in it.
int connectionRoom() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Room for the database, the verifier's pipes and the log.
    const rlim_t room = limit.rlim_cur > 256 ? limit.rlim_cur - 128 : limit.rlim_cur / 2;
    return static_cast<int>(std::min<rlim_t>(room, 1 << 20));
}

}  // namespace

class HttpFront::Server {
  public:
    Server(HttpFront& front, const HttpSettings& settings)
        : front_(front),
          settings_(settings),
          uploadPath_(normaliseBasePath(settings.basePath) + "uploadreplay_zarvok02"),
          connections_(settings.connectionsPerAddress,
                       settings.maxConnections > 0 ? std::min(settings.maxConnections, connectionRoom())
                                                   : connectionRoom()) {}

    ~Server() {
        if (listenFd_ >= 0) ::close(listenFd_);
    }

    // The bound port, or nullopt.
    std::optional<int> bind(const std::string& host, int port);
    void run();
    void stop();
    bool running() const { return running_.load(); }

  private:
    struct Connection;
    class Loop;
    struct Job {
        Loop* loop;
        Connection* connection;
        Request request;
    };

    void push(Job job) {
        {
            std::lock_guard lock(jobsMutex_);
            jobs_.push_back(std::move(job));
        }
        jobsReady_.notify_one();
    }
    void work();

    HttpFront& front_;
    const HttpSettings& settings_;
    const std::string uploadPath_;
    ConnectionLimiter connections_;
    int listenFd_ = -1;

    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{false};
    std::mutex loopsMutex_;  // guards loops_ between run() and stop()
    std::vector<std::unique_ptr<Loop>> loops_;

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::deque<Job> jobs_;
    bool workersStopping_ = false;
};

// One client connection, owned by its loop and touched only by its loop's thread. While its
// request is with a worker (Busy) it is neither read nor closed, so the worker's pointer stays
// good.
struct HttpFront::Server::Connection {
    enum class Phase { Head, Body, Busy, Writing, Draining };

    int fd = -1;
    std::string address;
    std::size_t index = 0;  // in the loop's list
    Phase phase = Phase::Head;
    // Edge-triggered: set by an event, cleared when the socket says EAGAIN.
    bool readable = true, writable = true;
    bool peerClosed = false, closed = false;
    bool ending = false;  // the client has closed its side or the connection failed

    std::string in;  // received and not yet taken
    bool requestStarted = false;
    Clock::time_point requestStart, lastActivity;
    RequestHead head;
    bool headRead = false;
    std::string body;
    ChunkedDecoder chunked;
    std::size_t bodyLimit = 0;

    std::string out;                          // the reply's head, and its body unless kept
    std::shared_ptr<const std::string> kept;  // a kept body, sent from where it is kept
    std::size_t sent = 0;
    bool closeAfter = false;
    Clock::time_point lastProgress;
    std::size_t drained = 0;
    Clock::time_point lingerUntil;
};

class HttpFront::Server::Loop {
  public:
    explicit Loop(Server& server) : server_(server) {
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.ptr = &wakeTag_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeFd_, &wake);
        listen(true);
    }

    ~Loop() {
        while (!connections_.empty()) closeNow(*connections_.back());
        ::close(wakeFd_);
        ::close(epoll_);
    }

    void run();
    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    // A worker's answer for `c` (any thread).
    void complete(Connection* c, Answer answer) {
        bool first;
        {
            std::lock_guard lock(doneMutex_);
            first = done_.empty();
            done_.emplace_back(c, std::move(answer));
        }
        if (first) wake();
    }

  private:
    using Phase = Connection::Phase;

    // Every loop waits on the one listening socket; each readiness wakes one of them.
    void listen(bool on) {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLEXCLUSIVE;
        ev.data.ptr = &listenTag_;
        epoll_ctl(epoll_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, server_.listenFd_, on ? &ev : nullptr);
        accepting_ = on;
    }

    void acceptSome();
    void refuseConnection(int fd, ConnectionLimiter::Verdict why);
    void takeAnswers();
    void sweep(Clock::time_point now);

    void advance(Connection& c);
    bool stepHead(Connection& c);
    bool beginBody(Connection& c);
    bool stepBody(Connection& c);
    bool dispatch(Connection& c);
    bool stepWrite(Connection& c);
    void stepDrain(Connection& c);
    // Reads what is there into c.in; false when nothing came (EAGAIN, or the connection failed).
    bool readMore(Connection& c);
    void reply(Connection& c, Answer answer, bool close);
    void refuse(Connection& c, int status, const std::string& reason) {
        reply(c, Answer{Reply{status, jsonError(reason)}, false}, true);
    }
    void linger(Connection& c);
    void closeNow(Connection& c);

    Server& server_;
    int epoll_ = -1;
    int wakeFd_ = -1;
    bool accepting_ = false;
    Clock::time_point acceptPausedUntil;
    char listenTag_ = 0, wakeTag_ = 0;
    std::vector<std::unique_ptr<Connection>> connections_;
    // Closed during one batch of events, freed after it (a later event of the batch may name one).
    std::vector<std::unique_ptr<Connection>> closed_;

    std::mutex doneMutex_;
    std::vector<std::pair<Connection*, Answer>> done_;
};

void HttpFront::Server::Loop::run() {
    epoll_event events[256];
    Clock::time_point nextSweep = Clock::now() + sweepInterval;
    while (!server_.stopping_.load(std::memory_order_relaxed)) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextSweep - Clock::now());
        const int n = epoll_wait(epoll_, events, std::size(events),
                                 static_cast<int>(std::max<std::int64_t>(0, wait.count())));
        for (int i = 0; i < n; ++i) {
            void* const tag = events[i].data.ptr;
            if (tag == &listenTag_) {
                acceptSome();
            } else if (tag == &wakeTag_) {
                takeAnswers();
            } else {
                Connection& c = *static_cast<Connection*>(tag);
                if (c.closed) continue;
                const std::uint32_t e = events[i].events;
                if (e & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) c.readable = true;
                if (e & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) c.ending = true;
                if (e & (EPOLLOUT | EPOLLHUP | EPOLLERR)) c.writable = true;
                advance(c);
            }
        }
        closed_.clear();
        const auto now = Clock::now();
        if (now >= nextSweep) {
            sweep(now);
            closed_.clear();
            nextSweep = now + sweepInterval;
        }
    }
}

void HttpFront::Server::Loop::acceptSome() {
    // A few at a time, so that a burst of new connections spreads over the loops.
    for (int i = 0; i < 8; ++i) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int fd = accept4(server_.listenFd_, reinterpret_cast<sockaddr*>(&addr), &len,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors or memory: stop taking connections for a moment rather than spin.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                listen(false);
                acceptPausedUntil = Clock::now() + sweepInterval;
            }
            return;
        }
        std::string address = peerAddress(addr);
        const auto verdict = server_.connections_.open(address);
        if (verdict != ConnectionLimiter::Verdict::Open) {
            refuseConnection(fd, verdict);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->address = std::move(address);
        c->lastActivity = Clock::now();
        c->index = connections_.size();
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        ev.data.ptr = c.get();
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            server_.connections_.close(c->address);
            ::close(fd);
            continue;
        }
        connections_.push_back(std::move(c));
    }
}

// A connection over a cap gets a short answer, sent without waiting, and is closed at once.
void HttpFront::Server::Loop::refuseConnection(int fd, ConnectionLimiter::Verdict why) {
    const bool address = why == ConnectionLimiter::Verdict::AddressFull;
    const std::string body = jsonError(address ? "too many connections from this address; try again later"
                                               : "the service is full; try again later");
    const std::string all = responseHead(address ? 429 : 503, body.size(), false, true) + body;
    [[maybe_unused]] const ssize_t n = ::send(fd, all.data(), all.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // What the client sent already is read, so that closing does not reset the connection (and
    // drop the answer) for that reason.
    char sink[4096];
    for (int i = 0; i < 4 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
    ::close(fd);
}

void HttpFront::Server::Loop::takeAnswers() {
    std::uint64_t count;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    std::vector<std::pair<Connection*, Answer>> done;
    {
        std::lock_guard lock(doneMutex_);
        done.swap(done_);
    }
    for (auto& [c, answer] : done) {
        reply(*c, std::move(answer), false);
        advance(*c);
    }
}

void HttpFront::Server::Loop::sweep(Clock::time_point now) {
    if (!accepting_ && now >= acceptPausedUntil) listen(true);
    const HttpSettings& s = server_.settings_;
    const auto headerDeadline = std::min(s.headerDeadline, s.requestDeadline);
    // Backwards: closing moves the last connection into the closed one's place.
    for (std::size_t i = connections_.size(); i-- > 0;) {
        Connection& c = *connections_[i];
        bool late = false;
        switch (c.phase) {
            case Phase::Head:
                if (!c.requestStarted) {
                    if (now - c.lastActivity > s.idleTimeout) closeNow(c);
                    continue;
                }
                late = now - c.requestStart > headerDeadline;
                break;
            case Phase::Body:
                late = now - c.requestStart > s.requestDeadline;
                break;
            case Phase::Writing:
                if (!c.writable && now - c.lastProgress > writeTimeout) closeNow(c);
                continue;
            case Phase::Draining:
                if (now > c.lingerUntil) closeNow(c);
                continue;
            case Phase::Busy:
                continue;
        }
        if (late) {
            refuse(c, 408, "request took too long to arrive");
            advance(c);
        }
    }
}

void HttpFront::Server::Loop::advance(Connection& c) {
    for (bool more = true; more && !c.closed;) {
        switch (c.phase) {
            case Phase::Head:
                more = stepHead(c);
                break;
            case Phase::Body:
                more = stepBody(c);
                break;
            case Phase::Writing:
                more = stepWrite(c);
                break;
            case Phase::Draining:
                stepDrain(c);
                more = false;
                break;
            case Phase::Busy:
                more = false;
                break;
        }
    }
}

bool HttpFront::Server::Loop::readMore(Connection& c) {
    if (!c.readable || c.peerClosed) return false;
    char buf[readChunk];
    ssize_t n;
    do {
        n = ::recv(c.fd, buf, sizeof buf, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            c.readable = false;
        else
            closeNow(c);
        return false;
    }
    if (n == 0) {
        c.peerClosed = true;
        c.readable = false;
        return false;
    }
    // A short read emptied the socket: the next byte to come raises a new edge. Not so for the
    // end of the stream when it has been signalled already: the next read must see it.
    if (static_cast<std::size_t>(n) < sizeof buf && !c.ending) c.readable = false;
    c.in.append(buf, static_cast<std::size_t>(n));
    c.lastActivity = Clock::now();
    return true;
}

bool HttpFront::Server::Loop::stepHead(Connection& c) {
    if (!c.in.empty()) {
        if (!c.requestStarted) {
            c.requestStarted = true;
            c.requestStart = Clock::now();
        }
        HeadParse parse = parseRequestHead(c.in, server_.settings_.maxRequestBytes);
        if (parse.status == HeadParse::Status::Done) {
            c.head = std::move(parse.head);
            c.headRead = true;
            c.in.erase(0, parse.headBytes);
            return beginBody(c);
        }
        if (parse.status == HeadParse::Status::Refused) {
            refuse(c, parse.errorStatus, parse.error);
            return true;
        }
    }
    if (readMore(c)) return true;
    if (c.peerClosed && !c.closed) closeNow(c);
    return false;
}

bool HttpFront::Server::Loop::beginBody(Connection& c) {
    const bool upload = c.head.method == "POST" && c.head.path == server_.uploadPath_;
    // Twice the largest replay, so a slightly too large one is still read and answered by the
    // operation (413 with its reason) rather than cut off.
    c.bodyLimit = upload ? 2 * maxReplayBytes : server_.settings_.maxRequestBytes;
    if (c.head.body == RequestHead::Body::None) return dispatch(c);
    if (c.head.body == RequestHead::Body::Length && c.head.contentLength > c.bodyLimit) {
        refuse(c, 413, "request is too large");
        return true;
    }
    if (c.head.expectContinue) {
        static const char goOn[] = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] const ssize_t n = ::send(c.fd, goOn, sizeof goOn - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    c.body.clear();
    c.chunked = ChunkedDecoder();
    c.phase = Phase::Body;
    return true;
}

bool HttpFront::Server::Loop::stepBody(Connection& c) {
    if (!c.in.empty()) {
        if (c.head.body == RequestHead::Body::Length) {
            const std::size_t take = std::min(c.in.size(), c.head.contentLength - c.body.size());
            c.body.append(c.in, 0, take);
            c.in.erase(0, take);
            if (c.body.size() == c.head.contentLength) return dispatch(c);
        } else {
            std::size_t used = 0;
            const auto status = c.chunked.feed(c.in, used, c.body, c.bodyLimit);
            c.in.erase(0, used);
            switch (status) {
                case ChunkedDecoder::Status::Done:
                    return dispatch(c);
                case ChunkedDecoder::Status::Bad:
                    refuse(c, 400, "malformed chunked body");
                    return true;
                case ChunkedDecoder::Status::TooLarge:
                    refuse(c, 413, "request is too large");
                    return true;
                case ChunkedDecoder::Status::NeedMore:
                    break;
            }
        }
    }
    if (readMore(c)) return true;
    if (c.peerClosed && !c.closed) closeNow(c);
    return false;
}

bool HttpFront::Server::Loop::dispatch(Connection& c) {
    Request request{c.head.method, c.head.path, c.head.query, std::move(c.body), c.address};
    c.body.clear();
    if (auto answer = server_.front_.answerAtOnce(request)) {
        reply(c, std::move(*answer), false);
        return true;
    }
    c.phase = Phase::Busy;
    server_.push(Job{this, &c, std::move(request)});
    return false;
}

void HttpFront::Server::Loop::reply(Connection& c, Answer answer, bool close) {
    const Reply& r = answer.reply;
    const std::size_t length = r.kept ? r.kept->size() : r.body.size();
    c.closeAfter = close || !c.headRead || !c.head.keepAlive || server_.stopping_.load();
    const char* extra = r.status == 405 ? "Allow: GET, POST\r\n" : "";
    c.out = responseHead(r.status, length, answer.noStore, c.closeAfter, extra);
    if (r.kept)
        c.kept = r.kept;
    else
        c.out += r.body;
    c.sent = 0;
    c.lastProgress = Clock::now();
    c.phase = Phase::Writing;

    // Only the method, the path (never the query string, which carries the secret id), the status
    // and the client address, each as printable text.
    if (server_.settings_.accessLog || r.status >= 400)
        logLine("zarvok-ranking: " + c.address + " " + (c.headRead ? printableForLog(c.head.method) : "-") +
                " " + (c.headRead ? printableForLog(c.head.path) : "-") + " " + std::to_string(r.status) +
                "\n");
}

bool HttpFront::Server::Loop::stepWrite(Connection& c) {
    if (!c.writable) return false;
    const std::size_t total = c.out.size() + (c.kept ? c.kept->size() : 0);
    iovec parts[2];
    int count = 0;
    if (c.sent < c.out.size()) parts[count++] = {c.out.data() + c.sent, c.out.size() - c.sent};
    if (c.kept) {
        const std::size_t from = c.sent > c.out.size() ? c.sent - c.out.size() : 0;
        parts[count++] = {const_cast<char*>(c.kept->data()) + from, c.kept->size() - from};
    }
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = static_cast<std::size_t>(count);
    const ssize_t n = ::sendmsg(c.fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
        if (errno == EINTR) return true;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            c.writable = false;
        else
            closeNow(c);
        return false;
    }
    c.sent += static_cast<std::size_t>(n);
    c.lastProgress = Clock::now();
    if (c.sent < total) {
        // The socket took less than offered: it is full until the next edge.
        c.writable = false;
        return false;
    }
    c.out.clear();
    c.kept.reset();
    if (c.closeAfter) {
        linger(c);
        return true;
    }
    c.phase = Phase::Head;
    c.head = RequestHead();
    c.headRead = false;
    c.requestStarted = false;
    c.lastActivity = Clock::now();
    return true;
}

void HttpFront::Server::Loop::linger(Connection& c) {
    ::shutdown(c.fd, SHUT_WR);
    c.in.clear();
    c.phase = Phase::Draining;
    c.lingerUntil = Clock::now() + lingerTime;
    c.readable = true;
}

void HttpFront::Server::Loop::stepDrain(Connection& c) {
    char sink[readChunk];
    while (c.drained < lingerBytes) {
        const ssize_t n = ::recv(c.fd, sink, sizeof sink, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) break;
        c.drained += static_cast<std::size_t>(n);
    }
    closeNow(c);
}

void HttpFront::Server::Loop::closeNow(Connection& c) {
    if (c.closed) return;
    c.closed = true;
    // Out of the loop's set before the close: a verifier forked meanwhile may still hold a copy of
    // the descriptor until it runs its program, and the set would then go on reporting events for
    // a connection that is freed after this batch.
    epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
    ::close(c.fd);
    server_.connections_.close(c.address);
    // The last connection takes the closed one's place in the list.
    const std::size_t at = c.index;
    std::unique_ptr<Connection> gone = std::move(connections_[at]);
    if (at + 1 != connections_.size()) {
        connections_[at] = std::move(connections_.back());
        connections_[at]->index = at;
    }
    connections_.pop_back();
    closed_.push_back(std::move(gone));
}

std::optional<int> HttpFront::Server::bind(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return std::nullopt;
    std::optional<int> bound;
    for (addrinfo* a = found; a && !bound; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // SO_REUSEADDR only: SO_REUSEPORT would let a second service bind a port already in use
        // instead of failing.
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            listenFd_ = fd;
            bound = ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(addr).sin6_port
                                                     : reinterpret_cast<sockaddr_in&>(addr).sin_port);
        } else {
            ::close(fd);
        }
    }
    freeaddrinfo(found);
    return bound;
}

void HttpFront::Server::work() {
    for (;;) {
        std::unique_lock lock(jobsMutex_);
        jobsReady_.wait(lock, [&] { return workersStopping_ || !jobs_.empty(); });
        if (workersStopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        Answer answer;
        try {
            answer = front_.answer(job.request);
        } catch (const std::exception& e) {
            logLine(std::string("zarvok-ranking: request failed: ") + e.what() + "\n");
            answer = {Reply{500, jsonError("the service failed; try again later")}, true};
        }
        job.loop->complete(job.connection, std::move(answer));
    }
}

void HttpFront::Server::run() {
    if (listenFd_ < 0) return;
    const int loops = loopCount(settings_.loops);
    {
        std::lock_guard lock(loopsMutex_);
        if (stopping_) return;
        for (int i = 0; i < loops; ++i) loops_.push_back(std::make_unique<Loop>(*this));
    }
    std::vector<std::thread> workers;
    for (int i = 0; i < std::max(1, settings_.threads); ++i) workers.emplace_back([this] { work(); });
    std::vector<std::thread> others;
    for (int i = 1; i < loops; ++i)
        others.emplace_back([this, i] { loops_[static_cast<std::size_t>(i)]->run(); });
    running_ = true;
    loops_[0]->run();
    for (std::thread& t : others) t.join();
    // The loops have stopped; a worker still on a request finishes it, and its answer goes to a
    // loop that no longer sends it. Then the loops close their connections.
    {
        std::lock_guard lock(jobsMutex_);
        workersStopping_ = true;
    }
    jobsReady_.notify_all();
    for (std::thread& t : workers) t.join();
    std::lock_guard lock(loopsMutex_);
    loops_.clear();
    running_ = false;
}

void HttpFront::Server::stop() {
    std::lock_guard lock(loopsMutex_);
    stopping_ = true;
    for (auto& loop : loops_) loop->wake();
}

std::string normaliseBasePath(const std::string& path) {
    std::size_t begin = 0, end = path.size();
    while (begin < end && path[begin] == '/') ++begin;
    while (end > begin && path[end - 1] == '/') --end;
    return begin == end ? "/" : "/" + path.substr(begin, end - begin) + "/";
}

HttpFront::HttpFront(RankingService& service, HttpSettings settings)
    : service_(service), settings_(std::move(settings)) {
    settings_.basePath = normaliseBasePath(settings_.basePath);
    server_ = std::make_unique<Server>(*this, settings_);
}

HttpFront::~HttpFront() {
    stop();
}

std::optional<HttpFront::Answer> HttpFront::answerAtOnce(const Request& req) {
    if (req.method != "GET" || req.path != settings_.basePath + "genrateranking_zarvok02")
        return std::nullopt;
    const auto params = parseQuery(req.query);
    if (!params) return std::nullopt;
    if (auto reply = service_.cachedRanking(*params)) return Answer{std::move(*reply), false};
    return std::nullopt;
}

HttpFront::Answer HttpFront::answer(const Request& req) {
    const std::string& base = settings_.basePath;
    const std::string& path = req.path;
    // The query is read here, whole: every value of a repeated key, and values holding "=".
    const auto params = parseQuery(req.query);
    Answer out;
    Reply& reply = out.reply;
    if (req.method == "GET") {
        if (!params) {
            reply = {400, jsonError("malformed query string")};
        } else if (path == base + "makeuser_zarvok02") {
            reply = service_.registerPlayer(*params, req.address);
            out.noStore = true;
        } else if (path == base + "makescore_zarvok02") {
            reply = service_.submitScore(*params, req.address);
            out.noStore = true;
        } else if (path == base + "genrateranking_zarvok02") {
            reply = service_.ranking(*params);
        } else if (lobby_ && path.rfind(base, 0) == 0 && Lobby::serves(path.substr(base.size()))) {
            reply = lobby_->handle(path.substr(base.size()), *params, req.address);
            out.noStore = true;
        } else if (path == base + "health") {
            reply = service_.health();
            out.noStore = true;
        } else {
            reply = {404, jsonError("no such operation")};
        }
    } else if (req.method == "POST") {
        out.noStore = true;
        if (path != base + "uploadreplay_zarvok02") {
            reply = {404, jsonError("no such operation")};
        } else if (!params) {
            reply = {400, "{\"error\":\"malformed query string\",\"result\":\"\"}"};
        } else {
            reply = service_.uploadReplay(*params, req.body, req.address);
        }
    } else {
        reply = {405, jsonError("method not allowed")};
    }
    return out;
}

std::optional<std::string> HttpFront::bind() {
    const std::string where = settings_.host + ":" + std::to_string(settings_.port);
    if (const auto port = server_->bind(settings_.host, settings_.port)) {
        port_ = *port;
        return std::nullopt;
    }
    return "cannot listen on " + where +
           " (the port is in use, the address is not on this machine, or listening needs rights "
           "this user lacks)";
}

void HttpFront::run() {
    server_->run();
}

void HttpFront::stop() {
    if (server_) server_->stop();
}

bool HttpFront::running() const {
    return server_->running();
}

}  // namespace ranking
