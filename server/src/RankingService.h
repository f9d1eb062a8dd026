// The three operations of the ranking service, independent of HTTP: register a player,
// submit a run, read the ranking. Each takes the decoded query parameters and answers a
// status and a JSON body.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "RateLimiter.h"
#include "Storage.h"

namespace ranking {

using Params = std::multimap<std::string, std::string>;

struct Reply {
    Reply() = default;
    Reply(int status_, std::string body_, std::shared_ptr<const std::string> kept_ = nullptr)
        : status(status_), body(std::move(body_)), kept(std::move(kept_)) {}

    int status = 200;
    std::string body;
    // When set, the body instead: a reply kept for many requests, shared rather than copied.
    std::shared_ptr<const std::string> kept;

    // The reply's text, wherever it is held.
    const std::string& text() const { return kept ? *kept : body; }
};

struct ServiceSettings {
    std::vector<std::string> appKeys;
    int registrationsPerMinute = 10;  // per client address; 0 = no limit
    int submissionsPerMinute = 30;    // per client address; 0 = no limit
    // How long a cached ranking may be served without looking at the database. Writes through
    // this process invalidate it at once; the lifetime bounds how late writes of other processes
    // sharing a PostgreSQL database appear.
    std::chrono::milliseconds cacheLifetime{1000};
    int uploadsPerMinute = 30;  // replay uploads per client address; 0 = no limit
    // The ranking lists only runs whose replay verified.
    bool verifiedOnly = false;
};

// Largest replay upload accepted (413 beyond).
inline constexpr std::size_t maxReplayBytes = 1024 * 1024;

// Where stored replays go to be verified (the verification queue). Without one they stay pending.
class ReplaySink {
  public:
    virtual ~ReplaySink() = default;
    // Holds a place for one more replay; false when the queue is full.
    virtual bool reserve() = 0;
    // Gives back a place held by reserve() that no replay took.
    virtual void release() = 0;
    // A stored replay takes the place reserve() held.
    virtual void submit(std::int64_t replayId) = 0;
};

// Rows in the ranking reply.
inline constexpr int rankingSize = 100;
// Places of a new run are counted up to this many runs ahead of it.
inline constexpr std::int64_t placeCountLimit = 1000;

class RankingService {
  public:
    RankingService(Storage& storage, ServiceSettings settings);

    Reply registerPlayer(const Params& params, const std::string& address);
    Reply submitScore(const Params& params, const std::string& address);
    Reply ranking(const Params& params);
    // The ranking's answer when it needs no database (a refused key, or a kept reply that is still
    // current); nullopt when it does. Never waits for a rebuild, so an event loop may call it.
    std::optional<Reply> cachedRanking(const Params& params);
    // Keeps the replay (the request body) of the player's run answered with "place" and hands it
    // to the verification queue.
    Reply uploadReplay(const Params& params, const std::string& body, const std::string& address);

    // Whether the request's app_key, id and secret_id are a registered player's: nullopt, with
    // the id in `playerId`, when they are; else the refusal to answer (as a score submission's).
    std::optional<Reply> checkPlayer(const Params& params, std::int64_t& playerId);
    // For monitors and load balancers, without the app key: 200 {"status":"ok","schema_version":N}
    // when the database answers, 503 with the reason otherwise.
    Reply health();

    // The verification queue; nullptr (the default) keeps uploads unverified.
    void setReplaySink(ReplaySink* sink) { sink_ = sink; }
    // A run's replay was verified: the ranking reply changes.
    void runVerified() { invalidateRanking(); }

    // The ranking reply's body, from the cache when it is current.
    std::shared_ptr<const std::string> rankingBody();

  private:
    bool appKeyAccepted(const Params& params) const;
    // The player's own key when `secret` is the secret of the player the game knows as
    // `publicId` (an unknown id costs the same hash and gets nullopt).
    std::optional<std::int64_t> acceptedPlayer(const std::string& publicId, const std::string& secret);
    // A player and the digest of its secret, kept after its first look-up: a player's secret never
    // changes and no player is removed, so a kept digest stays right (for every process sharing
    // the database), and a score write needs no read of the database before its own.
    std::optional<PlayerRecord> storedPlayer(const std::string& publicId);
    void invalidateRanking();

    Storage& storage_;
    ServiceSettings settings_;
    RateLimiter registrations_;
    RateLimiter submissions_;
    RateLimiter uploads_;
    ReplaySink* sink_ = nullptr;

    // Digests kept by storedSecret(); emptied when it holds this many.
    static constexpr std::size_t maxKeptSecrets = 100000;
    std::mutex secretsMutex_;
    std::unordered_map<std::string, PlayerRecord> secrets_;

    std::mutex cacheMutex_;
    std::mutex rebuildMutex_;  // one rebuild at a time; the others wait for its result
    std::shared_ptr<const std::string> cached_;
    std::chrono::steady_clock::time_point cachedAt_;
    std::uint64_t generation_ = 0;  // advanced by every write, under cacheMutex_
};

// The ranking reply body for these rows (exposed for tests).
std::string rankingJson(const std::vector<RankingRow>& rows);

// "1st", "2nd", "3rd", "4th", "11th", "21st", ...
std::string ordinal(std::int64_t place);

}  // namespace ranking
