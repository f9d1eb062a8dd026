// The roster's invariants, checked when the game is compiled, and the helpers that need a body.
#include "Roster.h"

#include <cstring>

namespace {

// Every row carries its own place as its number, and every stage of the run has exactly one
// opponent, so the run meets each character once.
constexpr bool rowsAreNumberedInOrder() {
    for (int i = 0; i < roster::kCount; ++i) {
        if (roster::kCharacters[i].number != i + 1) return false;
    }
    return true;
}

constexpr bool eachStageHasOneOpponent() {
    for (int stage = 1; stage <= roster::kStages; ++stage) {
        int opponents = 0;
        for (const Character& c : roster::kCharacters) opponents += c.runStage == stage ? 1 : 0;
        if (opponents != 1) return false;
    }
    return true;
}

static_assert(rowsAreNumberedInOrder(), "roster rows must be numbered 1, 2, ... in order");
static_assert(eachStageHasOneOpponent(), "every run stage needs exactly one character");

}  // namespace

namespace roster {

std::string_view dataFileName(const Character& c) {
    const char* slash = std::strrchr(c.file, '/');
    return slash == nullptr ? std::string_view(c.file) : std::string_view(slash + 1);
}

}  // namespace roster
