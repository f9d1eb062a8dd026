// The HTTP side of the ranking service, on cpp-httplib. Connections are served by our own
// keep-alive loop over a socket stream that enforces a per-request deadline and byte limit,
// so a client that trickles one byte a second or sends an endless line is cut off.
#include "HttpFront.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "Text.h"

namespace ranking {

namespace {

using Clock = std::chrono::steady_clock;

enum class Limit { None, TooSlow, TooLarge };

// Set by the stream of the connection this thread serves; read by the error handler, which
// runs on the same thread, to say why a request was cut off.
thread_local Limit currentLimit = Limit::None;

class GuardedStream;
// The stream of the connection this thread serves, so a route may widen its byte limit.
thread_local GuardedStream* currentStream = nullptr;

std::string jsonError(const std::string& message) {
    std::string body = "{\"error\":";
    appendJsonString(body, message);
    return body + "}";
}

class GuardedStream final : public httplib::Stream {
  public:
    GuardedStream(int sock, std::chrono::milliseconds ioTimeout, std::chrono::milliseconds deadline,
                  std::size_t maxBytes)
        : sock_(sock), ioTimeout_(ioTimeout), deadline_(deadline), maxBytes_(maxBytes) {}

    void startRequest() {
        requestStart_ = Clock::now();
        bytes_ = len_ - pos_;
        limit_ = maxBytes_;
        currentLimit = Limit::None;
    }

    // This request may bring `extra` bytes of body beyond the request limit.
    void allowBody(std::size_t extra) { limit_ = std::max(limit_, bytes_ + extra); }

    // Waits up to `timeout` for the next request's first byte; false when none came or when
    // `stopping` says the server is shutting down.
    bool waitForRequest(std::chrono::milliseconds timeout, const std::atomic<int>& serverSocket) {
        if (pos_ < len_) return true;
        const auto until = Clock::now() + timeout;
        while (serverSocket.load() != -1) {
            const int r = waitFor(POLLIN, std::chrono::milliseconds(100));
            if (r > 0) return true;
            if (r < 0 || Clock::now() >= until) return false;
        }
        return false;
    }

    bool is_readable() const override { return pos_ < len_ || waitFor(POLLIN, remaining()) > 0; }
    bool is_writable() const override { return waitFor(POLLOUT, ioTimeout_) > 0; }

    ssize_t read(char* ptr, size_t size) override {
        if (pos_ == len_) {
            if (bytes_ >= limit_) return cut(Limit::TooLarge);
            const auto wait = remaining();
            if (wait <= std::chrono::milliseconds::zero()) return cut(Limit::TooSlow);
            // What the client sent already is taken at once; only then is there a wait.
            if (!flush()) return -1;
            const std::size_t room = std::min(sizeof buf_, limit_ - bytes_);
            ssize_t n = receive(room, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const int r = waitFor(POLLIN, wait);
                // Silence until the deadline or the I/O time-out: either way the request came too slowly.
                if (r == 0) return cut(Limit::TooSlow);
                if (r <= 0) return -1;
                n = receive(room, 0);
            }
            if (n <= 0) return n;
            pos_ = 0, len_ = static_cast<std::size_t>(n);
            bytes_ += len_;
        }
        const std::size_t n = std::min(size, len_ - pos_);
        std::memcpy(ptr, buf_ + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }

    // A reply's head is held back and goes out in one segment with the body that follows it; what
    // is held goes out before any wait for the client and at the end of every request (flush()).
    ssize_t write(const char* ptr, size_t size) override {
        if (pending_.empty() && size <= maxHeld) {
            pending_.assign(ptr, size);
            return static_cast<ssize_t>(size);
        }
        if (!pending_.empty()) {
            iovec parts[2] = {{pending_.data(), pending_.size()}, {const_cast<char*>(ptr), size}};
            const ssize_t n = sendAll(parts, 2);
            const std::size_t held = pending_.size();
            pending_.clear();
            if (n < 0) return -1;
            return static_cast<ssize_t>(static_cast<std::size_t>(n) - held);
        }
        iovec part{const_cast<char*>(ptr), size};
        return sendAll(&part, 1);
    }

    // Sends what write() still holds; false when the connection failed.
    bool flush() {
        if (pending_.empty()) return true;
        iovec part{pending_.data(), pending_.size()};
        const bool ok = sendAll(&part, 1) >= 0;
        pending_.clear();
        return ok;
    }

    // After an early answer: stop sending and discard what the client still sends (bounded in
    // bytes and time), so closing does not reset the connection before the client has read the
    // answer.
    void drainBeforeClose() {
        flush();
        ::shutdown(sock_, SHUT_WR);
        const auto until = Clock::now() + std::chrono::seconds(2);
        std::size_t drained = 0;
        char sink[16384];
        while (drained < (8u << 20)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left <= std::chrono::milliseconds::zero() || waitFor(POLLIN, left) <= 0) break;
            const ssize_t n = ::recv(sock_, sink, sizeof sink, 0);
            if (n <= 0) break;
            drained += static_cast<std::size_t>(n);
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address(::getsockname, ip, port);
    }
    socket_t socket() const override { return sock_; }

  private:
    // Replies' heads are far smaller; a body is never held.
    static constexpr std::size_t maxHeld = 2048;

    ssize_t receive(std::size_t room, int flags) {
        ssize_t n;
        do {
            n = ::recv(sock_, buf_, room, flags);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    // Sends every byte of `parts` (waiting up to the I/O time-out whenever the socket is full);
    // the bytes sent, or -1 when the connection failed or stayed full.
    ssize_t sendAll(iovec* parts, int count) {
        std::size_t sent = 0;
        while (count > 0) {
            msghdr msg{};
            msg.msg_iov = parts;
            msg.msg_iovlen = static_cast<std::size_t>(count);
            const ssize_t n = ::sendmsg(sock_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR) continue;
                if ((errno == EAGAIN || errno == EWOULDBLOCK) && is_writable()) continue;
                return -1;
            }
            sent += static_cast<std::size_t>(n);
            std::size_t left = static_cast<std::size_t>(n);
            for (; count > 0 && left >= parts->iov_len; ++parts, --count) left -= parts->iov_len;
            if (count > 0) {
                parts->iov_base = static_cast<char*>(parts->iov_base) + left;
                parts->iov_len -= left;
            }
        }
        return static_cast<ssize_t>(sent);
    }

    ssize_t cut(Limit why) {
        currentLimit = why;
        return -1;
    }

    // Time left for this read: the I/O time-out, shortened to what is left of the deadline.
    std::chrono::milliseconds remaining() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(requestStart_ + deadline_ - Clock::now());
        return std::min(left, ioTimeout_);
    }

    int waitFor(short events, std::chrono::milliseconds timeout) const {
        pollfd p{sock_, events, 0};
        int r;
        do {
            r = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, timeout.count())));
        } while (r < 0 && errno == EINTR);
        return r;
    }

    using NameFn = int (*)(int, sockaddr*, socklen_t*);
    void address(NameFn fn, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ip.clear(), port = 0;
        if (fn(sock_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (addr.ss_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
            inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
            port = ntohs(a->sin_port);
        } else if (addr.ss_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
            inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
            port = ntohs(a->sin6_port);
        }
        ip = text;
    }

    int sock_;
    std::chrono::milliseconds ioTimeout_;
    std::chrono::milliseconds deadline_;
    std::size_t maxBytes_;
    std::size_t limit_ = maxBytes_;  // this request's limit
    Clock::time_point requestStart_ = Clock::now();
    std::size_t bytes_ = 0;
    char buf_[4096];
    std::size_t pos_ = 0, len_ = 0;
    std::string pending_;  // a reply's head, held by write() until its body comes
};

// The reply as the response: a kept body (the cached ranking) is sent from where it is kept,
// any other body is moved in.
void answer(httplib::Response& res, Reply&& reply) {
    res.status = reply.status;
    if (reply.kept) {
        std::shared_ptr<const std::string> body = std::move(reply.kept);
        const std::size_t size = body->size();
        res.set_content_provider(size, "application/json; charset=utf-8",
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     return sink.write(body->data() + offset, length);
                                 });
        return;
    }
    res.body = std::move(reply.body);
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", "application/json; charset=utf-8");
}

}  // namespace

class HttpFront::Server final : public httplib::Server {
  public:
    explicit Server(const HttpSettings& settings) : settings_(settings) {}

    // The library listens with a backlog of 5: a burst of new connections then overflows the
    // accept queue and their first requests wait a second for a retransmission. Listening again
    // on the bound socket raises the backlog.
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

  private:
    // Replaces the library's connection loop (same keep-alive rules) with one that reads
    // through GuardedStream.
    bool process_and_close_socket(socket_t sock) override {
        const int one = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        GuardedStream stream(sock, std::chrono::seconds(read_timeout_sec_), settings_.requestDeadline,
                             settings_.maxRequestBytes);
        currentStream = &stream;
        bool ok = true;
        for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
            if (!stream.waitForRequest(std::chrono::seconds(keep_alive_timeout_sec_), svr_sock_)) break;
            stream.startRequest();
            bool closed = false;
            ok = process_request(stream, left == 1, closed, nullptr);
            ok = stream.flush() && ok;
            if (!ok && currentLimit != Limit::None) writeCutOff(stream);
            if (!ok || closed) break;
        }
        currentStream = nullptr;
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    // The reply for a request cut off before its request line was complete (the library
    // answers itself once the line is in).
    static void writeCutOff(GuardedStream& stream) {
        const bool slow = currentLimit == Limit::TooSlow;
        const std::string body = jsonError(slow ? "request took too long to arrive" : "request is too large");
        const std::string head = std::string("HTTP/1.1 ") +
                                 (slow ? "408 Request Timeout" : "414 URI Too Long") +
                                 "\r\nContent-Type: application/json; charset=utf-8\r\n"
                                 "Connection: close\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n";
        const std::string all = head + body;
        stream.write(all.data(), all.size());
        stream.drainBeforeClose();
    }

    const HttpSettings& settings_;
};

std::string normaliseBasePath(const std::string& path) {
    std::size_t begin = 0, end = path.size();
    while (begin < end && path[begin] == '/') ++begin;
    while (end > begin && path[end - 1] == '/') --end;
    return begin == end ? "/" : "/" + path.substr(begin, end - begin) + "/";
}

HttpFront::HttpFront(RankingService& service, HttpSettings settings)
    : service_(service), settings_(std::move(settings)), server_(std::make_unique<Server>(settings_)) {
    settings_.basePath = normaliseBasePath(settings_.basePath);
    route();
}

HttpFront::~HttpFront() {
    stop();
}

void HttpFront::route() {
    Server& s = *server_;
    s.set_tcp_nodelay(true);
    // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which would let a second
    // service bind a port that is already in use instead of failing.
    s.set_socket_options([](socket_t sock) {
        const int one = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    });
    const int threads = settings_.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    s.set_keep_alive_max_count(100000);
    s.set_keep_alive_timeout(5);
    s.set_read_timeout(5);
    s.set_write_timeout(5);
    // Only a replay upload has a body worth the name; the stream still holds every other request
    // to maxRequestBytes in all.
    s.set_payload_max_length(maxReplayBytes);

    const std::string base = settings_.basePath;
    const std::string uploadPath = base + "uploadreplay_zarvok02";
    // Before the body is read: an upload may bring a replay. Twice the largest one, so the body of
    // a slightly too large upload is still read and answered with 413 rather than cut off.
    s.set_pre_routing_handler([uploadPath](const httplib::Request& req, httplib::Response&) {
        if (req.method == "POST" && req.path == uploadPath && currentStream)
            currentStream->allowBody(2 * maxReplayBytes);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.Get(".*", [this, base](const httplib::Request& req, httplib::Response& res) {
        const std::string& path = req.path;
        // The query is read here, not from the library's parameter map, which keeps one value of
        // a repeated key and cuts a value at a second "=".
        const std::size_t mark = req.target.find('?');
        const auto params = parseQuery(
            mark == std::string::npos ? std::string_view() : std::string_view(req.target).substr(mark + 1));
        Reply reply;
        if (!params) {
            reply = {400, jsonError("malformed query string")};
        } else if (path == base + "makeuser_zarvok02") {
            reply = service_.registerPlayer(*params, req.remote_addr);
            res.set_header("Cache-Control", "no-store");
        } else if (path == base + "makescore_zarvok02") {
            reply = service_.submitScore(*params, req.remote_addr);
            res.set_header("Cache-Control", "no-store");
        } else if (path == base + "genrateranking_zarvok02") {
            reply = service_.ranking(*params);
        } else {
            reply = {404, jsonError("no such operation")};
        }
        answer(res, std::move(reply));
    });
    s.Post(".*", [this, uploadPath](const httplib::Request& req, httplib::Response& res) {
        const std::size_t mark = req.target.find('?');
        const auto params = parseQuery(
            mark == std::string::npos ? std::string_view() : std::string_view(req.target).substr(mark + 1));
        Reply reply;
        if (req.path != uploadPath) {
            reply = {404, jsonError("no such operation")};
        } else if (!params) {
            reply = {400, "{\"error\":\"malformed query string\",\"result\":\"\"}"};
        } else {
            reply = service_.uploadReplay(*params, req.body, req.remote_addr);
        }
        res.set_header("Cache-Control", "no-store");
        answer(res, std::move(reply));
    });

    // Every refusal the library makes itself (bad request line, too large, unknown method)
    // gets a JSON reason as well.
    s.set_error_handler([uploadPath](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        std::string reason;
        if (currentLimit == Limit::TooSlow) {
            res.status = 408;
            reason = "request took too long to arrive";
        } else if (currentLimit == Limit::TooLarge || res.status == 413 || res.status == 414) {
            res.status = res.status == 414 ? 414 : 413;
            reason = "request is too large";
        } else if (res.status == 404) {
            reason = "no such operation";
        } else {
            reason = "bad request";
        }
        std::string body = jsonError(reason);
        // The upload's replies have the score submission's shape.
        if (req.path == uploadPath) body.insert(body.size() - 1, ",\"result\":\"\"");
        res.set_content(body, "application/json; charset=utf-8");
    });

    // Only the method, the path (never the query string, which carries the secret id), the
    // status and the client address are logged.
    const bool accessLog = settings_.accessLog;
    s.set_logger([accessLog](const httplib::Request& req, const httplib::Response& res) {
        if (!accessLog && res.status < 400) return;
        std::cerr << "zarvok-ranking: " << req.remote_addr << " " << req.method << " " << req.path << " "
                  << res.status << "\n";
    });
}

std::optional<std::string> HttpFront::bind() {
    const std::string where = settings_.host + ":" + std::to_string(settings_.port);
    if (settings_.port == 0) {
        port_ = server_->bind_to_any_port(settings_.host);
        if (port_ > 0) {
            server_->widenBacklog();
            return std::nullopt;
        }
    } else if (server_->bind_to_port(settings_.host, settings_.port)) {
        port_ = settings_.port;
        server_->widenBacklog();
        return std::nullopt;
    }
    return "cannot listen on " + where +
           " (the port is in use, the address is not on this machine, or listening needs rights "
           "this user lacks)";
}

void HttpFront::run() {
    server_->listen_after_bind();
}

void HttpFront::stop() {
    if (server_) server_->stop();
}

bool HttpFront::running() const {
    return server_->is_running();
}

}  // namespace ranking
