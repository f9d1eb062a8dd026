// The model on the game's own character files: every shipped character, driven by the computer on
// both sides for two minutes of fight with a fixed seed, keeps a defined motion and frame entry and
// stays inside the ring.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FightMatch.h"
#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

std::vector<std::filesystem::path> shippedCharacterFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ZARVOK_CHARACTER_DIR, ec)) {
        if (entry.path().extension() == ".xml") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class ShippedCharacters : public ModelTest {};

// The motion state is whole: the current motion is the one stored under curAct and its entry exists.
void expectWholeState(const Fighter& f, const std::string& who, int step) {
    ASSERT_NE(f.getCurrentMotion(), nullptr) << who << " at step " << step << " in action " << f.curAct;
    ASSERT_EQ(f.getCurrentMotion(), f.findMotion(f.curAct)) << who << " at step " << step;
    ASSERT_GE(f.curItem, 0) << who;
    ASSERT_LT(static_cast<std::size_t>(f.curItem), f.getCurrentMotion()->items.size())
        << who << " at step " << step;
}

TEST_F(ShippedCharacters, EachFightsTwoMinutesAgainstAnotherWithoutLosingItsMotion) {
    const auto files = shippedCharacterFiles();
    if (files.empty()) GTEST_SKIP() << "no character files in " << ZARVOK_CHARACTER_DIR;

    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& mine = files[i];
        const auto& theirs = files[(i + 5) % files.size()];
        FightMatch match(*game_);
        match.player = std::make_unique<Fighter>();
        match.opponent = std::make_unique<Fighter>();
        Fighter& player = *match.player;
        Fighter& opponent = *match.opponent;
        ASSERT_TRUE(GameManager::loadCharacterText(mine.string(), readText(mine), &player).ok) << mine;
        ASSERT_TRUE(GameManager::loadCharacterText(theirs.string(), readText(theirs), &opponent).ok)
            << theirs;
        player.initialize(1);
        opponent.initialize(2);
        match.begin(RingLimits{800, 480});  // 200 and 600 apart, on the ground at 160
        match.seedRandom(20261223 + static_cast<long>(i));
        // The player's side is steered by the computer's rules too, so both sides keep acting.
        match.playerSteeredByCpu = true;
        match.startFight();
        const std::string who = mine.filename().string() + " against " + theirs.filename().string();

        int hits = 0;
        for (int step = 1; step <= 120 * 60 && match.fightPhase == FightPhase::kFight; ++step) {
            match.step({});
            hits += match.lastPlayerAttack >= 0 ? 1 : 0;
            hits += match.lastOpponentAttack >= 0 ? 1 : 0;
            expectWholeState(player, who, step);
            expectWholeState(opponent, who, step);
            ASSERT_GT(player.posX, game_->stageLeft) << who;
            ASSERT_LT(opponent.posX, game_->stageRight) << who;
            ASSERT_LE(player.posX + 48, opponent.posX - 48) << who;
        }
        EXPECT_GT(hits, 0) << who << ": no attack connected in two minutes";
    }
}

}  // namespace

// A paused match takes no steps, the wait after a knock-out included: the player who opens the menu
// while the knock-out is announced comes back to the same moment, and the stage then ends as it
// would have.
TEST_F(ShippedCharacters, TheWaitAfterAKnockOutStandsStillWhileTheMatchIsPaused) {
    const auto files = shippedCharacterFiles();
    if (files.empty()) GTEST_SKIP() << "no character files in " << ZARVOK_CHARACTER_DIR;
    FightMatch match(*game_);
    match.player = std::make_unique<Fighter>();
    match.opponent = std::make_unique<Fighter>();
    ASSERT_TRUE(GameManager::loadCharacterText(files[0].string(), readText(files[0]), match.player.get()).ok);
    ASSERT_TRUE(
        GameManager::loadCharacterText(files[1].string(), readText(files[1]), match.opponent.get()).ok);
    match.player->initialize(1);
    match.opponent->initialize(2);
    match.begin(RingLimits{800, 480});
    match.seedRandom(20270103);
    match.playerSteeredByCpu = true;
    match.startFight();
    match.opponent->hp = 1;
    for (int step = 0; step < 120 * 60 && match.fightPhase == FightPhase::kFight; ++step) match.step({});
    ASSERT_EQ(match.fightPhase, FightPhase::kKnockOutCalled) << "someone should have been knocked out";
    for (int step = 0; step < 10; ++step) match.step({});
    const int phaseFrames = match.phaseFrames;
    MatchInput paused;
    paused.paused = true;
    for (int step = 0; step < 600; ++step) match.step(paused);
    EXPECT_EQ(match.fightPhase, FightPhase::kKnockOutCalled);
    EXPECT_EQ(match.phaseFrames, phaseFrames) << "ten paused seconds moved the wait on";
    for (int step = 0; step < 600 && match.fightPhase == FightPhase::kKnockOutCalled; ++step) match.step({});
    EXPECT_EQ(match.fightPhase, FightPhase::kStageOver);
}
