// Frame data against a fixture worked out by hand, and the report's three forms.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FrameData.h"
#include "GameEnvironment.h"
#include "GameManager.h"
#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Services.h"

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const FrameDataRow* rowFor(const FrameDataReport& r, int set, int code) {
    for (const FrameDataRow& row : r.rows)
        if (row.set == set && row.code == code) return &row;
    return nullptr;
}

class FrameData : public ::testing::Test {
  protected:
    void SetUp() override {
        env = std::make_unique<testenv::GameEnvironment>(std::make_unique<eng::ServiceScope>());
        env->services().audio(std::make_unique<eng::NullAudio>());
        env->tickClock();
        text = readText(file);
        ASSERT_FALSE(text.empty()) << file;
        std::string error;
        ASSERT_TRUE(framedata::measure(file, text, file, text, report, error)) << error;
    }
    void TearDown() override { env.reset(); }
    std::unique_ptr<testenv::GameEnvironment> env;
    const std::string file = LAB_FIXTURES "/chara_framedata.xml";
    std::string text;
    FrameDataReport report;
};

}  // namespace

// The fixture (tests/lab/fixtures/chara_framedata.xml) against itself, 97 apart, worked on paper.
// Step 1 is the step in which the command is taken; an entry of count c is shown 2c + 1 steps.
//
// Jab 300 (tap): entries count 1 (ctrlable 0), count 2 (0), count 1 (1); attackIndex 1.
//   Entry 0 is shown in steps 1-3 and entry 1 is entered at the end of step 3, so the blow is
//   resolved in step 4: startup 4. Entry 1 is shown in steps 3-7 (5 steps) and entry 2 is entered
//   at the end of step 8, after which the jab takes commands: total 8, recovery 8 - 4 = 4.
//   Reach 100 from 97 apart reaches the body box (97 - 32 = 65). The defender stands in 100
//   (hitState 0, attackIndex -1: no counter), kind 1: factor 1.0, damage 50, stun 8, back 12, at
//   full stamina x 10 / 10. Reaction 4: its first entry (count 1) ends at the end of step 6, its
//   second is held damageHold = 8 steps (steps 7-14) and ends at the end of step 15, when the
//   defender is back in its stance: on hit 15 - 8 = +7.
//   Guarded (stance 103, guardpoint 2): damage 50 x 0.25 = 12.5, rounded away from zero: 13.
//   Reaction 10 has one entry of count 3: it ends at the end of step 4 + 6 = 10: on guard
//   10 - 8 = +2. With Guard held on, the match step starts the guard stance again from reaction
//   10 in step 5: the defender takes commands after step 5, on guard held 5 - 8 = -3.
// Sweep 301 (charged tap): entries count 2 (0), count 0 (1); attackIndex 0, kind 5.
//   Resolved in step 1 itself: startup 1; entry 1 entered at the end of step 5: total 5,
//   recovery 4. Kind 5 against hitState 0: factor 0.7, damage 40 x 0.7 = 28, stun 10 x 0.7 = 7,
//   back 6 x 0.7 = 4.2 -> 4. Reaction 8: its first entry (count 0) ends at the end of step 1,
//   its second is held 7 steps (steps 2-8) and ends at the end of step 9: on hit 9 - 5 = +4.
//   Kind 5 is never guarded: the guarding defender is hit (no guard figures).
// Step in 302 (right flick): entries count 2 (0), count 0 (1), no blow: total 5, stamina 20.
// Short jab 303 (left flick): reach 60 < 65 never reaches; entries count 1, 1, 0: total 6.
// Set A's Tap02, Tap03 and RightFlick02 are -1: codes 2, 3 and 6 are not in the report.
TEST_F(FrameData, FixtureMatchesTheFiguresWorkedOutByHand) {
    struct Expected {
        int code, action, stamina;
        std::optional<int> startup, recovery, total, damage, hitStun, knockBack, onHit, onGuard, onGuardHeld,
            guardDamage;
        const char* note;
    };
    const std::optional<int> none;
    // clang-format off
    const Expected cases[] = {
        {1, 300, 30, 4, 4, 8, 50, 8, 12, +7, +2, -3, 13, ""},
        {4, 301, 60, 1, 4, 5, 28, 7, 4, +4, none, none, none, "cannot be guarded"},
        {5, 302, 20, none, none, 5, none, none, none, none, none, none, none, ""},
        {8, 303, 25, none, none, 6, none, none, none, none, none, none, none, "does not reach"},
    };
    // clang-format on
    for (const Expected& e : cases) {
        SCOPED_TRACE(framedata::gestureName(e.code));
        const FrameDataRow* row = rowFor(report, 0, e.code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->action, e.action);
        EXPECT_EQ(row->stamina, e.stamina);
        EXPECT_EQ(row->startup, e.startup);
        EXPECT_EQ(row->recovery, e.recovery);
        EXPECT_EQ(row->total, e.total);
        EXPECT_EQ(row->damage, e.damage);
        EXPECT_EQ(row->hitStun, e.hitStun);
        EXPECT_EQ(row->knockBack, e.knockBack);
        EXPECT_EQ(row->onHit, e.onHit);
        EXPECT_EQ(row->onGuard, e.onGuard);
        EXPECT_EQ(row->onGuardHeld, e.onGuardHeld);
        EXPECT_EQ(row->guardDamage, e.guardDamage);
        EXPECT_EQ(row->note, e.note);
    }
    for (int code : {2, 3, 6}) EXPECT_EQ(rowFor(report, 0, code), nullptr) << "code " << code;
    // Set B: the same jab on every code, measured from stance 200.
    ASSERT_NE(rowFor(report, 1, 1), nullptr);
    EXPECT_EQ(rowFor(report, 1, 1)->onHit, 7);
    EXPECT_EQ(report.rows.size(), 20u);
}

TEST_F(FrameData, MeasuringLeavesTheSharedStateAsItWas) {
    GameManager& g = *GameManager::getInstance();
    g.gameMode = 1;
    g.stageLeft = 12;
    g.stageDamaged = 4;
    FrameDataReport again;
    std::string error;
    ASSERT_TRUE(framedata::measure(file, text, file, text, again, error));
    EXPECT_EQ(g.gameMode, 1);
    EXPECT_EQ(g.stageLeft, 12);
    EXPECT_EQ(g.stageDamaged, 4);
}

TEST_F(FrameData, ARefusedFileIsReportedWithTheLoadersReason) {
    FrameDataReport r;
    std::string error;
    EXPECT_FALSE(framedata::measure("broken.xml", "<chara><setting>", file, text, r, error));
    EXPECT_NE(error.find("broken.xml"), std::string::npos) << error;
}

TEST_F(FrameData, TextCsvAndPageCarryTheSameRows) {
    const std::string csv = framedata::toCsv(report);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "set,gesture,action,move,startup,recovery,total,stamina,reach,damage,hitstun,knockback,onhit,"
              "onguard,onguardheld,guarddamage,note");
    EXPECT_NE(csv.find("\nA,tap,300,jab,4,4,8,30,100,50,8,12,+7,+2,-3,13,\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\nA,left flick,303,short jab,-,-,6,25,60,-,-,-,-,-,-,-,does not reach\n"),
              std::string::npos);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 21);

    const std::string text = framedata::toText(report);
    EXPECT_NE(text.find("Frame data of Frame Fixture"), std::string::npos);
    EXPECT_NE(text.find("A    charged tap          301     sweep"), std::string::npos) << text;

    const std::string page = framedata::toHtml(report, "../tutorial/e_index.html");
    EXPECT_NE(page.find("<h2>Set A</h2>"), std::string::npos);
    EXPECT_NE(page.find("<td>charged tap</td><td>sweep (301)</td><td>1</td><td>4</td><td>5</td><td>+4</td>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<a href=\"../tutorial/e_index.html\">"), std::string::npos);
}

TEST(FrameDataNames, ReportNamesDropTheFolderPrefixAndExtension) {
    EXPECT_EQ(framedata::reportName("xml/chara_karate01.xml"), "karate01");
    EXPECT_EQ(framedata::reportName("/a/b/chara_tequondo.xml"), "tequondo");
    EXPECT_EQ(framedata::reportName("fighter.xml"), "fighter");
}
