// The packets two sides of a network match exchange once a frame, and their byte layout
// (little-endian):
//   "ZV" version:u8 type:u8, then for an input packet
//   step:u32 advantage:i8 ack:u32 first:u32 count:u8 inputs:count bytes
//   sentMs:u32 echoMs:u32 echoHoldMs:u16 flags:u8 [reportStep:u32 reportSum:u64]
// and for a leave packet reason:u8 step:u32.
// Every input packet repeats the sender's inputs from the first one the receiver has not
// acknowledged, so a lost packet costs nothing as long as a later one arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "StepInput.h"

namespace net {

inline constexpr std::uint8_t kPacketVersion = 1;
// Nothing honest comes close to these; a longer packet or more inputs is refused unread.
inline constexpr std::size_t kMaxPacketBytes = 96;
inline constexpr std::size_t kMaxInputsPerPacket = 32;

// A checksum of the match state at the start of a confirmed step.
struct ChecksumReport {
    std::uint32_t step = 0;
    std::uint64_t sum = 0;
    bool operator==(const ChecksumReport&) const = default;
};

struct InputPacket {
    std::uint32_t step = 0;        // the next step the sender will run
    std::int8_t advantage = 0;     // how far the sender thinks it is ahead, in quarter steps
    std::uint32_t ack = 0;         // the first step of the receiver's inputs the sender still lacks
    std::uint32_t firstInput = 0;  // the step of inputs[0]
    std::vector<StepInput> inputs;
    // For the round trip: the sender's clock, the last clock it received and how long it held it.
    std::uint32_t sentMs = 0;
    bool hasEcho = false;
    std::uint32_t echoMs = 0;
    std::uint16_t echoHoldMs = 0;
    std::optional<ChecksumReport> report;
    bool operator==(const InputPacket&) const = default;
};

// The sender ends the match: it leaves, or its checks found the two games apart at `step`.
struct LeavePacket {
    enum Reason : std::uint8_t { Left = 0, Desync = 1, Dropped = 2 };
    Reason reason = Left;
    std::uint32_t step = 0;
    bool operator==(const LeavePacket&) const = default;
};

std::vector<std::uint8_t> encodePacket(const InputPacket& packet);
std::vector<std::uint8_t> encodePacket(const LeavePacket& packet);

// One decoded packet: exactly one of the two is set.
struct DecodedPacket {
    std::optional<InputPacket> input;
    std::optional<LeavePacket> leave;
};
// Nullopt for anything that is not exactly one well-formed packet of this version.
std::optional<DecodedPacket> decodePacket(const std::uint8_t* bytes, std::size_t size);

}  // namespace net
