// What one side's controls ask of the match: a finished gesture's code, the Guard held or let go,
// the control set switched. A small, trivially copyable value that compares equal member by
// member, so a recording or a networked match can store, send and compare it as it is.
#pragma once

#include <cstdint>
#include <type_traits>

#include "GestureRecogniser.h"

struct FightCommand {
    enum class Type : std::uint8_t {
        None,          // nothing to do
        Gesture,       // code: what the recogniser made of a gesture, before the chains
        HoldGuard,     // the Guard is held from now on (the match reads it with each step)
        ReleaseGuard,  // the Guard let go: back to the stance of the current set
        SwitchSet,     // the other control set, its stance, and both control queues emptied
    };

    Type type = Type::None;
    // For Gesture: one of the recogniser's codes (kTap01, kTapCharge, kRightFlick01 and the codes
    // 7 to 13); the match's chain rule turns a tap or right flick into the chain's next blow.
    std::int8_t code = static_cast<std::int8_t>(ControlCode::kNoCode);

    static constexpr FightCommand gesture(int gestureCode) {
        return {Type::Gesture, static_cast<std::int8_t>(gestureCode)};
    }
    static constexpr FightCommand of(Type type) {
        return {type, static_cast<std::int8_t>(ControlCode::kNoCode)};
    }

    constexpr bool empty() const { return type == Type::None; }
    constexpr bool operator==(const FightCommand&) const = default;
};

static_assert(std::is_trivially_copyable_v<FightCommand> && sizeof(FightCommand) == 2,
              "FightCommand is stored and sent as it is: keep it two plain bytes");
