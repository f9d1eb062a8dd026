// An in-process stand-in for the network between two sides: each packet is dropped with a given
// chance or delivered after a delay with jitter, so later packets may overtake earlier ones. Time
// is the tests' own clock; a test can also slip raw bytes in as if the peer had sent them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <queue>
#include <random>
#include <vector>

#include "Transport.h"

namespace nettest {

struct LinkProfile {
    double dropRate = 0;        // 0-1, each direction
    std::int64_t delayUs = 0;   // one way
    std::int64_t jitterUs = 0;  // uniform +-
    int dropEvery = 0;          // when set, exactly every n-th packet of each direction is lost
};

class LossyLink {
  public:
    LossyLink(LinkProfile profile, std::uint32_t seed) : profile_(profile), random_(seed) {
        ends_[0].link = this;
        ends_[0].side = 0;
        ends_[1].link = this;
        ends_[1].side = 1;
    }
    LossyLink(const LossyLink&) = delete;
    LossyLink& operator=(const LossyLink&) = delete;

    // The transport that side 0 or 1 uses.
    net::Transport& end(int side) { return ends_[side]; }
    void setNow(std::int64_t nowUs) { nowUs_ = nowUs; }
    // The next receive() of `side` returns these bytes first.
    void inject(int side, std::vector<std::uint8_t> bytes) {
        queues_[side].push({nowUs_, order_++, std::move(bytes)});
    }
    // From now on, nothing sent by `side` arrives.
    void silence(int side) { silenced_[side] = true; }

    long sent = 0, dropped = 0, overtaken = 0;

  private:
    struct InFlight {
        std::int64_t dueUs;
        long order;
        std::vector<std::uint8_t> bytes;
        bool operator>(const InFlight& o) const {
            return dueUs != o.dueUs ? dueUs > o.dueUs : order > o.order;
        }
    };
    struct End : net::Transport {
        LossyLink* link = nullptr;
        int side = 0;
        void send(const std::vector<std::uint8_t>& packet) override { link->carry(side, packet); }
        bool receive(std::vector<std::uint8_t>& packet) override { return link->deliver(side, packet); }
    };

    void carry(int from, const std::vector<std::uint8_t>& packet) {
        ++sent;
        const bool nth = profile_.dropEvery > 0 && ++count_[from] % profile_.dropEvery == 0;
        if (silenced_[from] || nth ||
            std::uniform_real_distribution<double>(0, 1)(random_) < profile_.dropRate) {
            ++dropped;
            return;
        }
        std::int64_t jitter = 0;
        if (profile_.jitterUs > 0) {
            jitter =
                std::uniform_int_distribution<std::int64_t>(-profile_.jitterUs, profile_.jitterUs)(random_);
        }
        const std::int64_t due = nowUs_ + std::max<std::int64_t>(0, profile_.delayUs + jitter);
        if (due < lastDue_[from]) ++overtaken;
        lastDue_[from] = std::max(lastDue_[from], due);
        queues_[1 - from].push({due, order_++, packet});
    }
    bool deliver(int to, std::vector<std::uint8_t>& packet) {
        auto& queue = queues_[to];
        if (queue.empty() || queue.top().dueUs > nowUs_) return false;
        packet = queue.top().bytes;
        queue.pop();
        return true;
    }

    LinkProfile profile_;
    std::mt19937 random_;
    End ends_[2];
    std::priority_queue<InFlight, std::vector<InFlight>, std::greater<>> queues_[2];
    std::int64_t nowUs_ = 0;
    long order_ = 0;
    std::int64_t lastDue_[2] = {0, 0};
    bool silenced_[2] = {false, false};
    long count_[2] = {0, 0};
};

}  // namespace nettest
