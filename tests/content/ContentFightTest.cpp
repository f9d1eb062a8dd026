// The characters in a fight: match steps of the fight phase run headless with a fixed seed. Each CPU's
// scripts must reach, hit and knock out a player who only stands, from either control set, within the
// two-minute round; and every blow a gesture starts must be able to land from the closest distance the
// fighters can stand at.
#include "ContentSupport.h"
#include "FightMatch.h"

namespace contenttest {
namespace {

struct FightResult {
    int cpuHits = 0;        // blows of the CPU that connected (hit or guarded)
    int knockOutStep = -1;  // step in which the player's hp fell below 0, -1 when it did not
};

// Runs up to `steps` steps of the fight phase in the game's ring, the generator seeded with
// `seed`: the player never acts, the CPU plays its turn.
FightResult runAgainstStandingPlayer(FightMatch& match, int cpuSet, int steps, long seed) {
    Fighter& cpu = *match.opponent;
    match.player->initialize(1);
    cpu.initialize(2);
    match.begin(RingLimits{1600.0f, 600.0f});  // the ring picture's size
    match.seedRandom(seed);
    match.startFight();
    cpu.ctrlSet = cpuSet;
    cpu.changeMotion(100 * (cpuSet + 1), true);
    FightResult result;
    for (int step = 0; step < steps && match.fightPhase == FightPhase::kFight; ++step) {
        match.step({});
        if (match.lastOpponentAttack >= 0) ++result.cpuHits;
        if (match.stageOutcome == StageOutcome::kPlayerLost) result.knockOutStep = step;
    }
    return result;
}

class EveryCpu : public ContentTest, public ::testing::WithParamInterface<CharacterCase> {};

TEST_P(EveryCpu, ScriptsOfBothSetsKnockOutAStandingPlayerWithinTheRound) {
    for (int set = 0; set < 2; ++set) {
        FightMatch match(*game_);
        match.opponent = load(GetParam().number);
        match.player = load(3);
        const FightResult r = runAgainstStandingPlayer(match, set, 120 * 60, 1234 + set);
        EXPECT_GT(r.cpuHits, 0) << "set " << set << " landed nothing";
        EXPECT_GE(r.knockOutStep, 0) << "set " << set << " landed " << r.cpuHits
                                     << " blows but no knock-out in two minutes (player hp "
                                     << match.player->hp << ")";
    }
}

TEST_P(EveryCpu, EveryGestureBlowLandsFromTheClosestDistance) {
    // Practice: the defender only stands (no computer turn), and no blow ends the match.
    game_->gameMode = GameMode::kPractice;
    FightMatch match(*game_);
    match.player = load(GetParam().number);
    match.opponent = load(3);
    Fighter* attacker = match.player.get();
    Fighter* defender = match.opponent.get();
    for (int set = 0; set < 2; ++set) {
        for (int code = 1; code <= 13; ++code) {
            const int act = attacker->ctrlMotion[set][code];
            if (act < 0 || attacker->motions.at(act).attackReach == 0) continue;
            attacker->initialize(1);
            defender->initialize(2);
            match.begin(RingLimits{1600.0f, 600.0f});
            match.startFight();
            attacker->ctrlSet = set;
            attacker->posX = 700.0f;
            defender->posX = 700.0f + 97.0f;  // as close as movement lets them stand
            attacker->stamina = attacker->stmnMax;
            ASSERT_TRUE(attacker->changeMotion(act, true));
            int result = -1;
            for (int step = 0; step < 200 && result < 0 && attacker->curAct == act; ++step) {
                match.step({});
                result = match.lastPlayerAttack;
            }
            EXPECT_GE(result, 0) << "set " << set << " code " << code << ": "
                                 << attacker->motions.at(act).actName << " never lands";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Content, EveryCpu, ::testing::ValuesIn(kCharacters), caseName);

}  // namespace
}  // namespace contenttest
