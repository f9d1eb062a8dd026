// Per-address token buckets.
#include "RateLimiter.h"

#include <algorithm>

namespace ranking {

namespace {
// Above this many tracked addresses, buckets that have refilled completely are dropped (they
// behave exactly like a new bucket), so the table cannot grow without bound.
constexpr std::size_t pruneThreshold = 10000;
}  // namespace

bool RateLimiter::allow(const std::string& address, Clock::time_point now) {
    if (perMinute_ <= 0) return true;
    const double capacity = perMinute_;
    const auto refill = [&](Bucket& b) {
        const double minutes = std::chrono::duration<double>(now - b.updated).count() / 60.0;
        b.tokens = std::min(capacity, b.tokens + minutes * capacity);
        b.updated = now;
    };
    std::lock_guard lock(mutex_);
    if (buckets_.size() > pruneThreshold) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            refill(it->second);
            it = it->second.tokens >= capacity ? buckets_.erase(it) : std::next(it);
        }
    }
    auto [it, inserted] = buckets_.try_emplace(address, Bucket{capacity, now});
    if (!inserted) refill(it->second);
    if (it->second.tokens < 1.0) return false;
    it->second.tokens -= 1.0;
    return true;
}

}  // namespace ranking
