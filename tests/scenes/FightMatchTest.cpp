// The match loop: knock-outs with their time bonus and the result board, time-outs, the stage
// flags, practice, gauges and the loss / retry path.
#include "SceneTestSupport.h"

#include "eng/Sprite.h"

namespace {

// Drives whole fight scenes through the shared fixture and checks what the match leaves behind:
// phase, outcome, score counters, board texts and sprites. A test starts a scene, skips the
// lead-in if it needs live play, writes hp or clock values straight into the running match, then
// ticks until the phase changes. Phase 4 is the fight in play, 5 a knock-out, 6 a time-out and 7
// the result on show, which follows 180 ticks after either ending. Tables of cases feed the
// parameterised tests, and GameManager holds the counters they read, so a second scene within one
// test has to reset it first.
struct KnockOutCase {
    int secondsLeft;
    int winScore;
    int shortTime;
    int fullTime;
    const char* board;
};
// GoogleTest finds this by argument-dependent lookup and prints it for a failing case, so it has
// to stay in the namespace of its struct.
void PrintTo(const KnockOutCase& c, std::ostream* os) {
    *os << c.secondsLeft << " seconds left";
}

// The fixture's punch (20 power, no counter, head type 1) leaves the opponent's ceiling at 96 %:
// first shot, sweet knock-out and one head shot on every win below.
const KnockOutCase kKnockOuts[] = {
    {95, 80, 1, 0,
     "Very short time K.O.!!\n----------------\nWin score: 80\nSweet K.O.!!: +30 \nFirst shot success!!: +6 "
     "\n"
     "Headshot score: +1\nRetry penalty: -5x0\n----------------\nThis stage score: 117\n"},
    {10, 50, 0, 1,
     "Cool K.O. in last 10 seconds.\n----------------\nWin score: 50\nSweet K.O.!!: +30 \n"
     "First shot success!!: +6 \nNot damaged!! Untouchable!!: +20\nHeadshot score: +1\nRetry penalty: -5x0\n"
     "----------------\nThis stage score: 107\n"},
    {11, 30, 0, 0,
     "You win by K.O.!!\n----------------\nWin score: 30\nSweet K.O.!!: +30 \nFirst shot success!!: +6 \n"
     "Not damaged!! Untouchable!!: +20\nHeadshot score: +1\nRetry penalty: -5x0\n----------------\n"
     "This stage score: 87\n"},
};

}  // namespace

// The base fixture is already a GoogleTest test class, so the parameter comes in through
// WithParamInterface and not through TestWithParam, which would bring in a second test base.
class KnockOutWin : public FightSceneTest, public ::testing::WithParamInterface<KnockOutCase> {};

// Each case sums up on its board: 80 + 30 + 6 + 1 = 117, 50 + 30 + 6 + 20 + 1 = 107 and 30 + 30 +
// 6 + 20 + 1 = 87. The cases with 10 and 11 seconds left stand on either side of the
// last-ten-seconds bonus.
TEST_P(KnockOutWin, ScoresTheTimeBonusAndShowsTheResultBoard) {
    const KnockOutCase& c = GetParam();
    SceneFighting* s = start(2);
    skipLeadIn();
    // Half a second more than the whole seconds wanted, so that the count reads exactly them.
    gm().timeSpent = 120.0 - c.secondsLeft - 0.5;
    // One punch takes 20, so 1 hp ends at -19. The hp has to fall below zero, since a hit down to
    // exactly 0 ends no stage.
    s->match.opponent->hp = 1;
    touch(at::open);
    ASSERT_GT(tickUntilPhase(5, 60), 0);
    EXPECT_EQ(gm().secondsLeft, c.secondsLeft);
    EXPECT_EQ(boardText(5000), "K.O. You Win.");
    EXPECT_EQ(s->match.stageOutcome, 1);
    EXPECT_EQ(gm().winScore, c.winScore);
    EXPECT_EQ(gm().countShorttimeKo, c.shortTime);
    EXPECT_EQ(gm().countFulltimeKo, c.fullTime);
    EXPECT_EQ(gm().countKo, 1);
    EXPECT_EQ(gm().countSweet, 1);
    EXPECT_EQ(gm().countFirst, 1);
    // Counted in all three cases, although the board of the very short win has no line for it.
    EXPECT_EQ(gm().countUntouchble, 1);
    EXPECT_EQ(gm().countHeadShot, 1);
    EXPECT_EQ(gm().stageImpactKo, 0);
    EXPECT_FALSE(shown(10007));
    // The 180 ticks are the three seconds between the blow and the board, at 60 ticks a second;
    // the board must still be hidden before them.
    EXPECT_EQ(tickUntilPhase(7), 180);
    ASSERT_TRUE(shown(10007));
    EXPECT_EQ(boardText(10007), c.board);
    // This is the only stage played since the counters were reset, so the running sum equals the
    // score of the stage.
    EXPECT_EQ(gm().thisStageScore, gm().scoreSum);
}

// The seconds left name the cases, as in 95SecondsLeft, so two cases with the same seconds would
// clash.
INSTANTIATE_TEST_SUITE_P(TimeBonus, KnockOutWin, ::testing::ValuesIn(kKnockOuts), [](const auto& info) {
    return std::to_string(info.param.secondsLeft) + "SecondsLeft";
});

// The blow is queued as a control code and not touched in, because a single tap gives code 1 and
// this punch is code 3.
TEST_F(FightSceneTest, ImpactKnockOutFlashesAndShowsTheBannerBandOfItsImpact) {
    SceneFighting* s = start(2);
    skipLeadIn();
    s->match.opponent->hp = 1;
    s->match.player->insertControlSeaquence(3);  // Tap03 of the fixture: the punch with impact 2
    ASSERT_GT(tickUntilPhase(5, 60), 0);
    EXPECT_EQ(gm().stageImpactKo, 1);
    EXPECT_EQ(gm().countImpactKo, 1);
    EXPECT_EQ(s->flashSprite->getOpacity(), 255);
    const eng::Texture* banner = s->bannerSprite->getTexture();
    ASSERT_NE(banner, nullptr);
    // The banner texture holds bands one above the other, each half its height. Impact 2 shows the
    // lower one: a texture 200 high would give a rectangle starting at 100 and 100 high.
    EXPECT_EQ(s->bannerSprite->getTextureRect(),
              eng::Rect(0, static_cast<float>(banner->height() / 2), static_cast<float>(banner->width()),
                        static_cast<float>(banner->height() / 2)));
    // Twenty ticks are a third of a second: long enough for the flash to be gone, and just past
    // the quarter second the banner waits.
    ticks(20);
    EXPECT_EQ(s->flashSprite->getOpacity(), 0);
    EXPECT_GT(s->bannerSprite->getOpacity(), 0) << "the banner fades in after a quarter of a second";
}

// Same blow as in the full flash test, with the setting stored before the scene starts. The flash
// may reach 40 of 255 where it otherwise starts at 255.
TEST_F(FightSceneTest, WithReduceFlashesStoredTheImpactFlashStaysFaint) {
    gm().setReduceFlashes(true);
    SceneFighting* s = start(2);
    skipLeadIn();
    s->match.opponent->hp = 1;
    s->match.player->insertControlSeaquence(3);  // Tap03 of the fixture: the punch with impact 2
    ASSERT_GT(tickUntilPhase(5, 60), 0);
    // Makes sure the impact knock-out took place; without it there would be no flash to measure.
    ASSERT_EQ(gm().stageImpactKo, 1);
    EXPECT_GT(s->flashSprite->getOpacity(), 0) << "still a flash";
    EXPECT_LE(s->flashSprite->getOpacity(), 40);
    ticks(20);
    EXPECT_EQ(s->flashSprite->getOpacity(), 0);
    EXPECT_TRUE(eng::settings().getBool("ReduceFlashes", false)) << "kept with the other settings";
}

// The boundary of a knock-out: 20 hp less the punch's 20 leaves 0, and the phase stays 4. The hit
// itself still counts as first hit and head shot.
TEST_F(FightSceneTest, HitThatLeavesExactlyZeroHpEndsNoStage) {
    SceneFighting* s = start(2);
    skipLeadIn();
    s->match.opponent->hp = 20;
    touch(at::open);
    ticks(30);
    EXPECT_EQ(s->match.opponent->hp, 0);
    EXPECT_EQ(s->match.fightPhase, 4);
    EXPECT_EQ(gm().stageFirst, 1);
    EXPECT_EQ(gm().stageHeadShot, 1);
}

struct TimeOutCase {
    int playerHp;
    int outcome;
    const char* message;
    int winScore;
    int decisions;
    int resultBoard;
};
void PrintTo(const TimeOutCase& c, std::ostream* os) {
    *os << "player hp " << c.playerHp;
}

class TimeOut : public FightSceneTest, public ::testing::WithParamInterface<TimeOutCase> {};

// The opponent keeps full hp, so 100 against 100 is a level finish, which goes to the player, and
// 99 is the narrowest loss.
TEST_P(TimeOut, DecidesOnRemainingHp) {
    const TimeOutCase& c = GetParam();
    SceneFighting* s = start(2);
    skipLeadIn();
    s->match.player->hp = c.playerHp;
    // A stage lasts 120 seconds. Setting the time spent to the limit makes the very next tick
    // announce the time-out.
    gm().timeSpent = 120.0;
    ticks(1);
    EXPECT_EQ(s->match.fightPhase, 6);
    EXPECT_TRUE(gm().timeOutShown);
    EXPECT_EQ(boardText(5000), c.message);
    EXPECT_EQ(s->match.stageOutcome, c.outcome);
    EXPECT_EQ(gm().countDecision, c.decisions);
    EXPECT_EQ(boardText(4000), "00:00.000");
    EXPECT_EQ(tickUntilPhase(7), 180);
    // Losing on time scores 0, unlike losing by knock-out, which costs 5.
    EXPECT_EQ(gm().winScore, c.winScore);
    // Together with the next check this proves that just one of the two boards is up: 10007 for a
    // win, 10006 for a loss.
    EXPECT_EQ(shown(10007), c.resultBoard == 10007);
    EXPECT_EQ(shown(10006), c.resultBoard == 10006);
}

INSTANTIATE_TEST_SUITE_P(Decision, TimeOut,
                         ::testing::Values(TimeOutCase{100, 1, "TimeOut, you win.", 10, 1, 10007},
                                           TimeOutCase{99, 2, "TimeOut, you lose.", 0, 0, 10006}),
                         [](const auto& info) { return "PlayerHp" + std::to_string(info.param.playerHp); });

// A blow that lands in the very step in which the clock runs out: the knock-out ends the stage, and
// the decision the time-out announced in that step is not counted.
struct KnockOutAtTimeOutCase {
    // Also used as the test's name, so it may hold only letters and digits.
    const char* name;
    bool playerStrikes;  // else the opponent knocks the player out
    int outcome;
    const char* message;
    int knockOuts;
};
void PrintTo(const KnockOutAtTimeOutCase& c, std::ostream* os) {
    *os << c.name;
}

class KnockOutAtTimeOut : public FightSceneTest, public ::testing::WithParamInterface<KnockOutAtTimeOutCase> {
  protected:
    // Both fighters end level on hp, so the time-out alone would be a win on decision.
    void arm(SceneFighting* s) {
        s->match.player->hp = 1;
        s->match.opponent->hp = 1;
        if (GetParam().playerStrikes) {
            touch(at::open);
        } else {
            // Code 300 is the opponent's own attack, queued directly because touches steer only
            // the player.
            s->match.opponent->insertControlSeaquence(300);
        }
    }
};

// Runs the same fight twice. The first run measures how many steps the blow needs, and the second
// lets the clock run out in exactly that step. If the probe took 12 steps, the second run ticks
// 11, sets the clock to its limit and ticks once more. This relies on both runs being armed in the
// same way after the same lead-in.
TEST_P(KnockOutAtTimeOut, KnockOutReplacesTheDecisionOfThatStep) {
    const KnockOutAtTimeOutCase& c = GetParam();
    // How many steps the blow takes to land, measured on a first scene.
    SceneFighting* probe = start(0);
    skipLeadIn();
    arm(probe);
    const int steps = tickUntilPhase(5, 60);
    ASSERT_GT(steps, 0) << "the blow never knocked anyone out";
    eng::Director::getInstance().reset();
    eng::Director::getInstance().setDesignResolution(800, 480, eng::ResolutionPolicy::ShowAll);
    // The probe ended in a knock-out of its own; its count must not be added to the one checked
    // below.
    GameManager::resetForTests();

    SceneFighting* s = start(0);
    skipLeadIn();
    arm(s);
    ticks(steps - 1);
    // The fight must still be open here, or the blow and the time-out would not fall in the same
    // step.
    ASSERT_EQ(s->match.fightPhase, 4);
    gm().timeSpent = 120.0;
    ticks(1);
    EXPECT_TRUE(gm().timeOutShown) << "the clock ran out in this step";
    EXPECT_EQ(s->match.fightPhase, 5);
    // In the losing case the two endings disagree: level hp would be a win on time, but the
    // knock-out makes it 2, a loss.
    EXPECT_EQ(s->match.stageOutcome, c.outcome);
    EXPECT_EQ(boardText(5000), c.message);
    // Counts the player's knock-outs only, so being knocked out leaves it at 0.
    EXPECT_EQ(gm().countKo, c.knockOuts);
    EXPECT_EQ(gm().countDecision, 0) << "a stage ends once: by knock-out, not also on decision";
}

INSTANTIATE_TEST_SUITE_P(SameStep, KnockOutAtTimeOut,
                         ::testing::Values(KnockOutAtTimeOutCase{"PlayerWins", true, 1, "K.O. You Win.", 1},
                                           KnockOutAtTimeOutCase{"PlayerLoses", false, 2, "K.O. You Lose.",
                                                                 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FightSceneTest, OpponentsGuardedAttackCountsAsDamageButShowsNoLabel) {
    SceneFighting* s = start(2);
    skipLeadIn();
    // Motion 100 is the idle stance. Giving it a guard lets the player block without any input.
    s->match.player->motions[100].guardpoint = 2;  // the player's stance guards
    // Taken before the attack as the mark for label 5005, which rests at the same x as 5004 and
    // would leave it by sliding in.
    const float counterX = s->baseLayer->getChildByTag(5004)->getPositionX();
    s->match.opponent->insertControlSeaquence(300);
    ticks(20);
    EXPECT_EQ(gm().stageDamaged, 1);
    EXPECT_EQ(gm().stageFirst, 0) << "a guarded hit is no first hit";
    // The unguarded blow takes 20, a quarter of that is 5, and 100 - 5 = 95.
    EXPECT_EQ(s->match.player->hp, 95) << "a guard takes a quarter of the damage";
    EXPECT_FLOAT_EQ(s->baseLayer->getChildByTag(5005)->getPositionX(), counterX)
        << "no head-shot label slides";
    EXPECT_EQ(s->flashSprite->getOpacity(), 0);
}

// The retry dialog must be answered by its own buttons: a touch on the open ring neither closes it
// nor counts as a retry.
TEST_F(FightSceneTest, LosingByKnockOutShowsTheRetryDialogAndATouchBesideItChangesNothing) {
    SceneFighting* s = start(2);
    skipLeadIn();
    loseByKnockOut();
    EXPECT_EQ(gm().winScore, -5);
    EXPECT_EQ(s->match.stageOutcome, 2);
    ASSERT_TRUE(shown(10006));
    touch(at::open);
    EXPECT_TRUE(shown(10006));
    EXPECT_EQ(gm().stageRetry, 0);
}

// The three seconds between the end of a stage and its result board are stage time: a menu opened
// in them holds the result back, so no board comes up over the open menu.
struct EndOfStageMenuCase {
    const char* name;
    bool won;
    bool byBackKey;  // the quit dialog; else the pause menu
    int board;       // the board that follows the stage's end
};
void PrintTo(const EndOfStageMenuCase& c, std::ostream* os) {
    *os << c.name;
}

class EndOfStageMenu : public FightSceneTest, public ::testing::WithParamInterface<EndOfStageMenuCase> {};

// Uses up 60 of the 180 ticks, opens a menu for longer than the whole wait, closes it and expects
// the remaining 120. A countdown that ran on under the menu would show the board during the 300
// ticks.
TEST_P(EndOfStageMenu, OpenMenuHoldsBackTheResultBoard) {
    const EndOfStageMenuCase& c = GetParam();
    SceneFighting* s = start(2);
    skipLeadIn();
    if (c.won) {
        s->match.opponent->hp = 1;
        touch(at::open);
    } else {
        s->match.player->hp = 1;
        s->match.opponent->insertControlSeaquence(300);
    }
    ASSERT_GT(tickUntilPhase(5, 60), 0);
    ticks(60);
    if (c.byBackKey) {
        backKey();
        ASSERT_TRUE(s->quitDialogShown);
    } else {
        touch(at::pause);
        ASSERT_TRUE(s->pauseMenuShown);
    }
    ticks(300);
    EXPECT_EQ(s->match.fightPhase, 5);
    EXPECT_FALSE(shown(c.board));
    if (c.byBackKey) {
        // A second press of the back key closes the quit dialog and lets the stage go on.
        backKey();
    } else {
        touch(at::pauseContinue);
    }
    EXPECT_EQ(tickUntilPhase(7), 120) << "the rest of the three seconds";
    EXPECT_TRUE(shown(c.board));
}

INSTANTIATE_TEST_SUITE_P(Menus, EndOfStageMenu,
                         ::testing::Values(EndOfStageMenuCase{"WonWithPauseMenu", true, false, 10007},
                                           EndOfStageMenuCase{"WonWithQuitDialog", true, true, 10007},
                                           EndOfStageMenuCase{"LostWithPauseMenu", false, false, 10006}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both endings are provoked. The blow that would knock out a fighter with 1 hp refills hp and its
// limit to 100, and 130 seconds, beyond the limit of 120, bring no time-out.
TEST_F(FightSceneTest, PracticeNeverEndsTheStage) {
    SceneFighting* s = start(3);
    skipLeadIn();
    s->match.opponent->hp = 1;
    touch(at::open);
    ticks(30);
    EXPECT_EQ(s->match.opponent->hp, 100);
    EXPECT_EQ(s->match.opponent->hpLimit, 100);
    gm().timeSpent = 130.0;
    ticks(30);
    EXPECT_EQ(s->match.fightPhase, 4);
    EXPECT_FALSE(gm().timeOutShown);
    EXPECT_EQ(boardText(4000), "--:--:--");
    EXPECT_EQ(gm().countKo, 0);
}

// A full hp bar is 300 wide, so 50 hp gives 150 and a limit of 80 gives 240.
TEST_F(FightSceneTest, GaugeBarsFollowHpAndStaminaFromTheirFixedEnds) {
    SceneFighting* s = start(2);
    s->match.player->hp = 50;
    s->match.player->hpLimit = 80;
    s->match.player->stamina = 0;
    s->match.opponent->hp = -5;
    ticks(1);
    // The bars are numbered from 1 in the checks and stored from 0.
    const auto bar = [&](int board, int k) { return s->gageBars[board][k - 1]; };
    EXPECT_FLOAT_EQ(bar(0, 2)->getContentSize().width, 150);
    EXPECT_FLOAT_EQ(bar(0, 1)->getContentSize().width, 240);
    EXPECT_FLOAT_EQ(bar(0, 4)->getContentSize().width, 0);
    EXPECT_FLOAT_EQ(bar(0, 3)->getContentSize().width, 280);
    // The position is the bar's centre. A centre at 319 less half the width keeps the right end at
    // 319 while the left end moves.
    EXPECT_FLOAT_EQ(bar(0, 2)->getPositionX(), 319 - 75);
    EXPECT_FLOAT_EQ(bar(0, 1)->getPositionX(), 319 - 120);
    // Hp of -5 is drawn as an empty bar, not with a negative width.
    EXPECT_FLOAT_EQ(bar(1, 2)->getContentSize().width, 0);
    const float maskWidth = s->baseLayer->getChildByTag(3000)->getContentSize().width;
    // The opponent's bars are fixed at their left end, maskWidth - 318; 150 is half of a full bar.
    EXPECT_FLOAT_EQ(bar(1, 1)->getPositionX(), maskWidth - 318 + 150);
    EXPECT_EQ(bar(0, 2)->getColor(), (eng::Color3B{255, 120, 0}));
}

TEST_F(FightSceneTest, PicturesComeFromTheCellOfTheCurrentFrame) {
    SceneFighting* s = start(2);
    ticks(1);
    const auto* sprite = s->ringSprite->getChildByTag<eng::Sprite>(4);
    // The sprite draws the player's cell canvas whole; the canvas shows the frame's sheet and cell.
    const FighterPictures& pictures = s->fighterPictures[0];
    // Idle frame 100: sheet 1, cell 0.
    EXPECT_EQ(sprite->getTexture(), pictures.canvas->texture().get());
    EXPECT_EQ(sprite->getTextureRect(), eng::Rect(0, 0, 256, 256));
    EXPECT_EQ(pictures.canvas->sheet(), pictures.sheets[1].get());
    EXPECT_EQ(pictures.canvas->cell(), 0);
    s->match.player->changeMotion(0, true);  // down motion 0 shows frame 20: sheet 0, cell 20
    ticks(1);
    // The sprite's texture and rectangle stay as they were; a new motion changes only the sheet
    // and cell the canvas shows.
    EXPECT_EQ(sprite->getTexture(), pictures.canvas->texture().get());
    EXPECT_EQ(sprite->getTextureRect(), eng::Rect(0, 0, 256, 256));
    EXPECT_EQ(pictures.canvas->sheet(), pictures.sheets[0].get());
    EXPECT_EQ(pictures.canvas->cell(), 20);
    // Child 3 is the opponent, drawn mirrored so that it faces the player, who is child 4.
    EXPECT_TRUE(s->ringSprite->getChildByTag<eng::Sprite>(3)->isFlippedX());
}

TEST_F(FightSceneTest, RingZoomsOutWhileTheFightersAreFarApartAndKeepsTheirMidpointCentred) {
    SceneFighting* s = start(2);
    ticks(60);
    EXPECT_NEAR(s->ringSprite->getScale(), 0.8f, 0.001f);
    const float mid = (s->match.player->posX + s->match.opponent->posX) / 2;
    // The design width is 800, so the fighters' midpoint belongs at 400 on the screen, whatever
    // the ring's scale.
    EXPECT_NEAR(s->ringSprite->convertToWorldSpace({mid, 0}).x, 400.0f, 0.01f);
    s->match.player->posX = s->match.opponent->posX - 200;
    ticks(100);  // the running zoom ends first, then the ring zooms back in
    EXPECT_NEAR(s->ringSprite->getScale(), 1.0f, 0.001f);
}
