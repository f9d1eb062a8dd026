// The characters in a fight: steps of the match loop (CPU turn, regeneration, movement, attacks,
// motion steps) run headless with a fixed seed. Each CPU's scripts must reach, hit and knock out a
// player who only stands, from either control set, within the two-minute round; and every blow a
// gesture starts must be able to land from the closest distance the fighters can stand at.
#include "ContentSupport.h"

namespace contenttest {
namespace {

struct FightResult {
    int cpuHits = 0;        // blows of the CPU that connected (hit or guarded)
    int knockOutStep = -1;  // step in which the player's hp fell below 0, -1 when it did not
};

// Runs up to `steps` steps of the fight phase: the player never acts, the CPU plays its turn.
FightResult runAgainstStandingPlayer(Fighter& cpu, Fighter& player, int cpuSet, int steps) {
    player.initialize(1);
    cpu.initialize(2);
    player.posX = 800.0f - 200.0f;
    cpu.posX = 800.0f + 200.0f;
    cpu.ctrlSet = cpuSet;
    cpu.changeMotion(100 * (cpuSet + 1), true);
    FightResult result;
    for (int step = 0; step < steps; ++step) {
        cpu.runCpuTurn(&player);
        player.recover();
        cpu.recover();
        player.movePosition(&cpu);
        cpu.movePosition(&player);
        player.doAttack(&cpu);
        if (cpu.doAttack(&player) >= 0) ++result.cpuHits;
        if (player.hp < 0) {
            result.knockOutStep = step;
            break;
        }
        player.updateMotion();
        cpu.updateMotion();
    }
    return result;
}

class EveryCpu : public ContentTest, public ::testing::WithParamInterface<CharacterCase> {};

TEST_P(EveryCpu, ScriptsOfBothSetsKnockOutAStandingPlayerWithinTheRound) {
    for (int set = 0; set < 2; ++set) {
        auto cpu = load(GetParam().number);
        auto player = load(3);
        eng::random().seed(1234 + set);
        const FightResult r = runAgainstStandingPlayer(*cpu, *player, set, 120 * 60);
        EXPECT_GT(r.cpuHits, 0) << "set " << set << " landed nothing";
        EXPECT_GE(r.knockOutStep, 0) << "set " << set << " landed " << r.cpuHits
                                     << " blows but no knock-out in two minutes (player hp " << player->hp
                                     << ")";
    }
}

TEST_P(EveryCpu, EveryGestureBlowLandsFromTheClosestDistance) {
    auto attacker = load(GetParam().number);
    auto defender = load(3);
    for (int set = 0; set < 2; ++set) {
        for (int code = 1; code <= 13; ++code) {
            const int act = attacker->ctrlMotion[set][code];
            if (act < 0 || attacker->motions.at(act).attackReach == 0) continue;
            attacker->initialize(1);
            defender->initialize(2);
            attacker->ctrlSet = set;
            attacker->posX = 700.0f;
            defender->posX = 700.0f + 97.0f;  // as close as movement lets them stand
            attacker->stamina = attacker->stmnMax;
            ASSERT_TRUE(attacker->changeMotion(act, true));
            int result = -1;
            for (int step = 0; step < 200 && result < 0 && attacker->curAct == act; ++step) {
                attacker->movePosition(defender.get());
                result = attacker->doAttack(defender.get());
                attacker->updateMotion();
            }
            EXPECT_GE(result, 0) << "set " << set << " code " << code << ": "
                                 << attacker->motions.at(act).actName << " never lands";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Content, EveryCpu, ::testing::ValuesIn(kCharacters), caseName);

}  // namespace
}  // namespace contenttest
