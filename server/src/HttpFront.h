// The HTTP side of the ranking service: routes the operations under the base path, bounds every
// request in size and time, keeps any one client address from holding the service, and logs
// requests without their query strings.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Lobby.h"
#include "RankingService.h"

namespace ranking {

struct HttpSettings {
    std::string host = "127.0.0.1";
    int port = 8642;  // 0 picks a free port
    std::string basePath = "/";
    // Workers that run the operations which wait on the database. Connections hold none: they are
    // read and answered by a few event-loop threads, however many there are and however slow.
    int threads = 64;
    // Event-loop threads; 0: one per core this process may run on, at most four.
    int loops = 0;
    bool accessLog = false;
    // A request's line and headers must arrive within this time of its first byte...
    std::chrono::milliseconds headerDeadline{2000};
    // ...and the whole request, body included, within this time...
    std::chrono::milliseconds requestDeadline{10000};
    // ...and within this many bytes (a replay upload's body comes on top).
    std::size_t maxRequestBytes = 16 * 1024;
    // A connection silent this long before a request (or between two) is closed.
    std::chrono::milliseconds idleTimeout{5000};
    // Open connections of one client address, and of all; beyond either a new connection is
    // answered 429 or 503 and closed. 0 turns a cap off.
    int connectionsPerAddress = 32;
    int maxConnections = 8192;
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
    // Serves the versus lobby's operations as well (set before run()).
    void setLobby(Lobby* lobby) { lobby_ = lobby; }

    // A request as the operations see it.
    struct Request {
        std::string method;
        std::string path;   // percent-decoded
        std::string query;  // still encoded
        std::string body;
        std::string address;  // the client's
    };
    struct Answer {
        Reply reply;
        bool noStore = false;  // "Cache-Control: no-store"
    };

  private:
    class Server;
    friend class Server;

    // The operation a request names, answered (on a worker: it may wait on the database).
    Answer answer(const Request& req);
    // The answer when it is at hand without the database (the kept ranking); nullopt otherwise.
    std::optional<Answer> answerAtOnce(const Request& req);

    RankingService& service_;
    HttpSettings settings_;
    std::unique_ptr<Server> server_;
    int port_ = 0;
    Lobby* lobby_ = nullptr;
};

// The base path with exactly one "/" at each end ("" and "/" both give "/").
std::string normaliseBasePath(const std::string& path);

}  // namespace ranking
