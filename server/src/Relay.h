// The lobby's packet relay for two players whose games cannot reach each other directly. One UDP
// socket serves every room: a game first sends a claim datagram, "ZR" followed by the 16 bytes of
// the relay token the lobby gave it, from the socket it plays on; from then on every datagram from
// that address and port goes, unchanged, to the other player of its room once that one has claimed
// too. Nothing answers a claim and nothing is ever sent to an address that did not claim: one
// datagram in gives at most one of the same size out, so the relay amplifies nothing. Each side is
// held to a packet and byte rate and a datagram size; a pair ends when its time is up.
#pragma once

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

namespace ranking {

struct RelaySettings {
    std::size_t maxDatagramBytes = 1200;
    int packetsPerSecond = 150;  // per side; a match sends 60 a second and ENet a few more
    int bytesPerSecond = 64 * 1024;
    std::size_t maxPairs = 10000;
};

class Relay {
  public:
    using Clock = std::chrono::steady_clock;
    using Token = std::array<std::uint8_t, 16>;

    explicit Relay(RelaySettings settings = {});
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Binds the UDP socket on `host`:`port` (0: a free port; `port` taken: a free one as well) and
    // starts serving on a thread. A message when it cannot.
    std::optional<std::string> start(const std::string& host, int port);
    void stop();
    int port() const { return port_; }

    // Lets the holders of the two tokens talk through the relay until `until`. False when the relay
    // holds as many pairs as it may.
    bool openPair(const Token& first, const Token& second, Clock::time_point until);

    struct Counts {
        std::uint64_t forwarded = 0;
        std::uint64_t claims = 0;
        std::uint64_t droppedUnknown = 0;  // from an address that has not claimed
        std::uint64_t droppedRate = 0;     // over the side's rate
        std::uint64_t droppedSize = 0;     // too large
        std::uint64_t droppedNoPeer = 0;   // the other side has not claimed yet
    };
    Counts counts() const;

  private:
    struct Side {
        std::optional<sockaddr_in> address;
        double packetTokens = 0, byteTokens = 0;
        Clock::time_point refilled;
    };
    struct Pair {
        Token tokens[2];
        Side sides[2];
        Clock::time_point until;
    };
    using AddressKey = std::uint64_t;  // IPv4 address and port
    static AddressKey keyOf(const sockaddr_in& a);

    void serve();
    void handle(const std::uint8_t* data, std::size_t size, const sockaddr_in& from, Clock::time_point now);
    bool takeTokens(Side& side, std::size_t bytes, Clock::time_point now);
    void dropExpired(Clock::time_point now);

    RelaySettings settings_;
    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;

    mutable std::mutex mutex_;
    std::uint64_t nextPairId_ = 1;
    std::map<std::uint64_t, Pair> pairs_;
    std::map<Token, std::pair<std::uint64_t, int>> byToken_;  // pair id, side
    std::unordered_map<AddressKey, std::pair<std::uint64_t, int>> byAddress_;
    Counts counts_;
};

}  // namespace ranking
