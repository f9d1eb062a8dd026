// What one side does in one match step, as versus over the network carries it: the control code
// the recogniser produced in that step (if any), whether the Guard is held and whether the control
// set was switched. One byte on the wire.
#pragma once

#include <cstdint>
#include <optional>

namespace net {

struct StepInput {
    static constexpr int kNoCode = -1;
    static constexpr int kCodeCount = 14;  // control codes 0-13

    int code = kNoCode;
    bool guardHeld = false;
    bool switchSet = false;

    bool operator==(const StepInput&) const = default;

    // Bits 0-3: code + 1 (0: none), bit 4: switch, bit 5: guard; bits 6 and 7 stay clear.
    std::uint8_t encode() const;
    // Refuses a byte that encode() never writes.
    static std::optional<StepInput> decode(std::uint8_t byte);

    // The guess for a later step whose input has not arrived: what is held goes on, a code or a
    // switch happens once and is not guessed again.
    StepInput predictedNext() const {
        StepInput next;
        next.guardHeld = guardHeld;
        return next;
    }
    // Two inputs of the same frame folded into one (the host ticked while the match waited): the
    // newest held state, and a code or switch that has not been carried yet is kept.
    StepInput mergedWith(const StepInput& later) const {
        StepInput merged = later;
        if (merged.code == kNoCode) merged.code = code;
        merged.switchSet = switchSet || later.switchSet;
        return merged;
    }
};

}  // namespace net
