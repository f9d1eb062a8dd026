// The lobby for versus over the network: a registered player makes a room and gets a short code,
// another registered player joins with it, and each learns the other's UDP address and port and a
// token for the relay, for when the two games cannot reach each other directly. A code is six
// letters that cannot be mistaken for each other; it expires unjoined after a few minutes and
// admits exactly one player besides its maker. The code never carries the secret id: players prove
// who they are with their id and secret id, as a score submission does.
//
// Operations (GET, JSON replies; errors as {"error": ...}):
//   makeroom_zarvok02   app_key, id, secret_id, port     -> code, expires_in, relay_port, relay_token
//   joinroom_zarvok02   app_key, id, secret_id, port, code -> peer_address, peer_port, relay_port,
//                                                             relay_token
//   roomstatus_zarvok02 app_key, id, secret_id, code     -> joined (false), or joined (true) and the
//                                                             joiner's peer_address and peer_port
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "RankingService.h"
#include "RateLimiter.h"
#include "Relay.h"

namespace ranking {

struct LobbySettings {
    std::chrono::seconds codeLifetime{300};
    // How long the relay serves a joined room.
    std::chrono::seconds relayLifetime{900};
    std::size_t maxRooms = 20000;
    int joinsPerMinute = 30;  // per client address, right or wrong code; 0 = no limit
    int roomsPerMinute = 20;  // per client address; 0 = no limit
    RelaySettings relay;
};

// The letters of a room code: no 0/O, 1/I/L, 2/Z, 5/S or 8/B.
inline constexpr std::string_view roomCodeLetters = "ACDEFGHJKMNPQRTUVWXY";
inline constexpr std::size_t roomCodeLength = 6;

class Lobby {
  public:
    using Clock = std::chrono::steady_clock;
    // Refusal of a request's app key, id and secret id; nullopt when they are a registered player's.
    using CheckPlayer = std::function<std::optional<Reply>(const Params& params, std::int64_t& playerId)>;

    Lobby(LobbySettings settings, CheckPlayer checkPlayer);

    // Starts the relay on `host` at `port` (the HTTP port's number, so one firewall rule covers
    // both), or a free port when that is taken.
    std::optional<std::string> startRelay(const std::string& host, int port);
    const Relay& relay() const { return relay_; }

    // Whether `operation` (the path after the base path) is one of the lobby's.
    static bool serves(const std::string& operation);
    Reply handle(const std::string& operation, const Params& params, const std::string& address,
                 Clock::time_point now = Clock::now());

    std::size_t rooms() const;

  private:
    struct Room {
        std::int64_t makerId = 0;
        std::string makerAddress;
        int makerPort = 0;
        std::string makerToken;
        Clock::time_point made;
        bool joined = false;
        std::int64_t joinerId = 0;
        std::string joinerAddress;
        int joinerPort = 0;
        Clock::time_point joinedAt;
    };

    Reply make(std::int64_t playerId, int port, const std::string& address, Clock::time_point now);
    Reply join(std::int64_t playerId, int port, const std::string& code, const std::string& address,
               Clock::time_point now);
    Reply status(std::int64_t playerId, const std::string& code, Clock::time_point now);
    void dropExpired(Clock::time_point now);
    bool expired(const Room& room, Clock::time_point now) const;

    LobbySettings settings_;
    CheckPlayer checkPlayer_;
    RateLimiter joins_;
    RateLimiter makes_;
    Relay relay_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Room> rooms_;  // by code
    std::unordered_map<std::int64_t, std::string> roomOfMaker_;
    Clock::time_point lastSweep_;
};

}  // namespace ranking
