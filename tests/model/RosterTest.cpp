// The roster: the run's opponent order derived from each character's stage, the one range check
// and what a number outside it falls back to.
#include <gtest/gtest.h>

#include <string>

#include "Roster.h"

namespace {

// The roster's lookups are called with numbers inside and outside 1 to 12 and compared with values
// written out here, so a changed table row or fallback shows up as a failure.
TEST(Roster, TheRunMeetsTheOpponentsInTheirFixedOrder) {
    const int expected[roster::kStages] = {6, 12, 3, 1, 10, 2, 4, 8, 11, 5, 7, 9};
    for (int stage = 1; stage <= roster::kStages; ++stage) {
        EXPECT_EQ(roster::opponentForStage(stage), expected[stage - 1]) << "stage " << stage;
    }
}

TEST(Roster, NumbersOutsideOneToTwelveFallBackToTheFirstRow) {
    struct Case {
        int number;
        bool valid;
    };
    const Case cases[] = {{0, false}, {1, true}, {12, true}, {13, false}, {-1, false}, {1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(roster::isCharacter(c.number), c.valid);
        EXPECT_EQ(roster::isStage(c.number), c.valid);
        EXPECT_EQ(roster::character(c.number).number, c.valid ? c.number : 1);
        // An invalid stage falls back to stage 1, whose opponent is character 6, while an invalid
        // character number falls back to character 1. The two fallbacks therefore give different
        // numbers.
        if (!c.valid) {
            EXPECT_EQ(roster::opponentForStage(c.number), 6);
        }
    }
}

TEST(Roster, OnlyTheThirdBoxerFightsWithoutAGuard) {
    // Comparing both ways also fails if number 5 gains a guard.
    for (const Character& c : roster::kCharacters) EXPECT_EQ(c.hasGuard, c.number != 5) << c.name;
}

TEST(Roster, TheDataFileNameDropsTheFolder) {
    EXPECT_EQ(std::string(roster::character(12).file), "xml/chara_tequondo.xml");
    EXPECT_EQ(roster::dataFileName(roster::character(12)), "chara_tequondo.xml");
}

}  // namespace
