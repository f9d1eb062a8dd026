// What the rollback layer needs of a game: its whole state saved into bytes and loaded back, one
// step with both sides' inputs, and a checksum of the state. FightMatch provides it through an
// adapter; the tests use a tiny game of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "StepInput.h"

namespace net {

class RollbackGame {
  public:
    virtual ~RollbackGame() = default;
    // The state as bytes (replacing what `into` held); load() of them gives the same state back.
    virtual void save(std::vector<std::uint8_t>& into) const = 0;
    // False when the bytes are not a saved state; the game is then unchanged.
    virtual bool load(const std::vector<std::uint8_t>& from) = 0;
    // One step, the left-hand side's input first.
    virtual void step(const StepInput& left, const StepInput& right) = 0;
    // Equal states give equal checksums on every machine.
    virtual std::uint64_t checksum() const = 0;
};

}  // namespace net
