// The engine's HTTP client (libcurl): one GET, or one POST with a body, per request, performed on a worker
// thread, its completion handler run on the main thread between frames (the director delivers finished
// requests at the start of each tick). No SDL here.
//
// Contract for callers: build a request, set its address, its method and its handler with the
// object the handler works on (the client keeps that object alive until the handler has run),
// send it and drop the local reference. The handler runs exactly once, unless the client is
// destroyed first (then it never runs).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace eng {

struct HttpResponse {
    // True when the transfer completed and the HTTP status was 200-299; everything else (no
    // connection, time-out, a refused address, a reply over the size cap, another status) is false.
    bool succeeded = false;
    long status = 0;  // 0 when no HTTP reply came
    std::string body;
    // Why it failed, for the log. Never holds the address (its query may carry a credential).
    std::string error;
};

class HttpRequest {
  public:
    enum class Type { Get, Post };
    using Handler = std::function<void(const HttpResponse&)>;

    static std::shared_ptr<HttpRequest> create() { return std::make_shared<HttpRequest>(); }

    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& getUrl() const { return url_; }
    void setRequestType(Type type) { type_ = type; }
    Type getRequestType() const { return type_; }
    // A POST's body, sent byte for byte, and its Content-Type header (a GET sends neither).
    void setRequestData(std::string body, std::string contentType) {
        body_ = std::move(body);
        contentType_ = std::move(contentType);
    }
    const std::string& getRequestData() const { return body_; }
    const std::string& getContentType() const { return contentType_; }
    // `target` (usually the sending scene) is held by the request until the handler has run, so a
    // reply that arrives after the scene was left still finds it alive.
    void setResponseCallback(std::shared_ptr<void> target, Handler handler) {
        target_ = std::move(target);
        handler_ = std::move(handler);
    }

  private:
    friend class HttpClient;
    std::string url_;
    Type type_ = Type::Get;
    std::string body_;
    std::string contentType_;
    std::shared_ptr<void> target_;
    Handler handler_;
};

struct HttpLimits {
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{15000};
    std::size_t maxBodyBytes = 1024 * 1024;
};

class HttpClient {
  public:
    explicit HttpClient(HttpLimits limits = {});
    // Aborts the transfers in flight and waits for their threads; their handlers do not run.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the transfer at once on a worker thread. Only http:// and https:// addresses are
    // fetched (certificates checked for https); any other address fails without network traffic.
    void send(std::shared_ptr<HttpRequest> request);

    // Main thread only: runs the handlers of the finished transfers, in the order they finished,
    // then releases their requests (and the targets they hold).
    void dispatchResponses();

    // Requests sent and not yet delivered.
    std::size_t pendingCount() const;
    // Requests sent since the client was made.
    std::uint64_t sentCount() const;
    // Blocks until at least one finished transfer waits for delivery, or the time-out passes.
    // Returns whether one is waiting. For tests and tools that drive frames by hand.
    bool waitForFinished(std::chrono::milliseconds timeout) const;

    const HttpLimits& limits() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The process-wide client (made on first use with the default limits).
HttpClient& http();
// Installs another client (tests use shorter time-outs); returns the previous one, which the
// caller destroys (aborting what it still had in flight).
std::unique_ptr<HttpClient> setHttp(std::unique_ptr<HttpClient> client);
// Delivers the finished requests of the process-wide client when there is one; the director
// calls it at the start of each tick.
void deliverHttpResponses();

}  // namespace eng
