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
#include <string>
#include <vector>

#include "RateLimiter.h"
#include "Storage.h"

namespace ranking {

using Params = std::multimap<std::string, std::string>;

struct Reply {
    int status = 200;
    std::string body;
};

struct ServiceSettings {
    std::vector<std::string> appKeys;
    int registrationsPerMinute = 10;  // per client address; 0 = no limit
    int submissionsPerMinute = 30;    // per client address; 0 = no limit
    // How long a cached ranking may be served without looking at the database. Writes through
    // this process invalidate it at once; the lifetime bounds how late writes of other processes
    // sharing a PostgreSQL database appear.
    std::chrono::milliseconds cacheLifetime{1000};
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

    // The ranking reply's body, from the cache when it is current.
    std::shared_ptr<const std::string> rankingBody();

  private:
    bool appKeyAccepted(const Params& params) const;
    void invalidateRanking();

    Storage& storage_;
    ServiceSettings settings_;
    RateLimiter registrations_;
    RateLimiter submissions_;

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
