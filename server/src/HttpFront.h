// The HTTP side of the ranking service: routes the operations under the base path,
// bounds every request in size and time, and logs requests without their query strings.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "RankingService.h"

namespace ranking {

struct HttpSettings {
    std::string host = "127.0.0.1";
    int port = 8642;  // 0 picks a free port
    std::string basePath = "/";
    int threads = 64;  // keep-alive connections each hold a thread while they stay open
    bool accessLog = false;
    // A request (line, headers and body) must arrive completely within this time...
    std::chrono::milliseconds requestDeadline{10000};
    // ...and within this many bytes (a replay upload's body comes on top).
    std::size_t maxRequestBytes = 16 * 1024;
};

class HttpFront {
  public:
    HttpFront(RankingService& service, HttpSettings settings);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds the listening socket; a message naming the address when that fails.
    std::optional<std::string> bind();
    int port() const { return port_; }
    // Serves until stop() is called (from another thread or a signal watcher).
    void run();
    void stop();
    bool running() const;

  private:
    class Server;
    void route();

    RankingService& service_;
    HttpSettings settings_;
    std::unique_ptr<Server> server_;
    int port_ = 0;
};

// The base path with exactly one "/" at each end ("" and "/" both give "/").
std::string normaliseBasePath(const std::string& path);

}  // namespace ranking
