// Per-address token buckets and connection counts.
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

ConnectionLimiter::Verdict ConnectionLimiter::open(const std::string& address) {
    std::lock_guard lock(mutex_);
    if (total_ > 0 && open_ >= total_) return Verdict::ServiceFull;
    int& mine = byAddress_[address];
    if (perAddress_ > 0 && mine >= perAddress_) return Verdict::AddressFull;
    ++mine;
    ++open_;
    return Verdict::Open;
}

void ConnectionLimiter::close(const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto it = byAddress_.find(address);
    if (it == byAddress_.end()) return;
    --open_;
    // An address with no connection left is forgotten, so the table holds open connections only.
    if (--it->second <= 0) byAddress_.erase(it);
}

}  // namespace ranking
