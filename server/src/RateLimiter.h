// Per-address limits: a token bucket per client address that refills `perMinute` tokens a minute
// and holds at most that many, and a count of each address's open connections.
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

// Open connections, per client address and in all, within fixed caps: one address cannot take
// the places every other client needs.
class ConnectionLimiter {
  public:
    // 0 turns a cap off.
    ConnectionLimiter(int perAddress, int total) : perAddress_(perAddress), total_(total) {}

    enum class Verdict { Open, AddressFull, ServiceFull };
    // Counts one more connection of `address` when both caps allow it.
    Verdict open(const std::string& address);
    // A connection that open() counted has closed.
    void close(const std::string& address);

  private:
    const int perAddress_;
    const int total_;
    std::mutex mutex_;
    int open_ = 0;
    std::unordered_map<std::string, int> byAddress_;
};

}  // namespace ranking
