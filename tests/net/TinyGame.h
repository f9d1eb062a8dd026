// A tiny deterministic game for the rollback layer's tests: two counters moved by the codes, a
// guard tally and a running hash of every input, so that any step run with a different input
// leaves a different state. It can be told to go wrong at one step, as a broken build would.
#pragma once

#include <cstring>

#include "RollbackGame.h"

namespace nettest {

class TinyGame : public net::RollbackGame {
  public:
    struct State {
        std::uint32_t steps = 0;
        std::int32_t position[2] = {0, 0};
        std::int32_t guarded[2] = {0, 0};
        std::uint64_t hash = 1469598103934665603ull;
    };

    void save(std::vector<std::uint8_t>& into) const override {
        into.resize(sizeof(State));
        std::memcpy(into.data(), &state, sizeof(State));
    }
    bool load(const std::vector<std::uint8_t>& from) override {
        if (from.size() != sizeof(State)) return false;
        std::memcpy(&state, from.data(), sizeof(State));
        ++loads;
        return true;
    }
    void step(const net::StepInput& left, const net::StepInput& right) override {
        const net::StepInput* sides[2] = {&left, &right};
        for (int side = 0; side < 2; ++side) {
            const net::StepInput& in = *sides[side];
            if (in.code != net::StepInput::kNoCode) state.position[side] += in.code - 6;
            if (in.guardHeld) ++state.guarded[side];
            state.hash = (state.hash ^ in.encode()) * 1099511628211ull;
        }
        if (state.steps == goWrongAtStep) state.hash ^= 1;
        ++state.steps;
    }
    std::uint64_t checksum() const override {
        std::uint64_t sum = state.hash;
        sum = (sum ^ static_cast<std::uint32_t>(state.position[0])) * 1099511628211ull;
        sum = (sum ^ static_cast<std::uint32_t>(state.position[1])) * 1099511628211ull;
        sum = (sum ^ static_cast<std::uint32_t>(state.guarded[0])) * 1099511628211ull;
        sum = (sum ^ static_cast<std::uint32_t>(state.guarded[1])) * 1099511628211ull;
        return (sum ^ state.steps) * 1099511628211ull;
    }

    State state;
    int loads = 0;
    std::uint32_t goWrongAtStep = UINT32_MAX;
};

}  // namespace nettest
