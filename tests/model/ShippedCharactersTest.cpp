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
