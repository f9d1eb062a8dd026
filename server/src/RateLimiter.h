// Per-address rate limit: a token bucket per client address that refills `perMinute` tokens
// a minute and holds at most that many.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ranking {

class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    // perMinute = 0 turns the limit off.
    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}

    // Takes one token for `address`; false when its bucket is empty.
    bool allow(const std::string& address, Clock::time_point now = Clock::now());

  private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };

    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace ranking
