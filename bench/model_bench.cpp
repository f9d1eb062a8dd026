// Cost of the fighter model: loading one character file, and one match step of two fighters that
// the computer drives on both sides (the fight scene runs 60 of these a second).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "FightMatch.h"
#include "Fighter.h"
#include "GameManager.h"
#include "eng/Random.h"

namespace {

std::string characterText() {
    std::ifstream in(ZARVOK_BENCH_CHARACTER, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void BM_LoadCharacterFile(benchmark::State& state) {
    const std::string text = characterText();
    for (auto _ : state) {
        Fighter fighter;
        const CharaLoadStatus status = GameManager::loadCharacterText("bench", text, &fighter);
        if (!status.ok) state.SkipWithError(status.message().c_str());
        benchmark::DoNotOptimize(fighter.motions.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadCharacterFile);

// One match step of the fight phase, both sides steered by the computer, in the game's ring.
void BM_MatchStep(benchmark::State& state) {
    const std::string text = characterText();
    GameManager* game = GameManager::getInstance();
    FightMatch match(*game);
    match.player = std::make_unique<Fighter>();
    match.opponent = std::make_unique<Fighter>();
    if (!GameManager::loadCharacterText("bench", text, match.player.get()).ok ||
        !GameManager::loadCharacterText("bench", text, match.opponent.get()).ok) {
        state.SkipWithError("the character file does not load");
        return;
    }
    match.player->initialize(1);
    match.opponent->initialize(2);
    match.begin(RingLimits{1600.0f, 600.0f});  // the ring picture's size
    match.playerSteeredByCpu = true;
    match.seedRandom(1);
    match.startFight();
    for (auto _ : state) {
        benchmark::DoNotOptimize(match.step({}).events.size());
        if (match.fightPhase != FightPhase::kFight) {
            match.retry();
            match.seedRandom(1);
            match.startFight();
        }
    }
}
BENCHMARK(BM_MatchStep);

}  // namespace

BENCHMARK_MAIN();
