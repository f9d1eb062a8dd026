// Cost of the fighter model: loading one character file, and one match step of two fighters that
// the computer drives on both sides (the fight scene runs 60 of these a second).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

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
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadCharacterFile);

void BM_MatchStep(benchmark::State& state) {
    const std::string text = characterText();
    GameManager* game = GameManager::getInstance();
    game->stageLeft = 0.0f;
    game->stageRight = 800.0f;
    Fighter player, opponent;
    if (!GameManager::loadCharacterText("bench", text, &player).ok ||
        !GameManager::loadCharacterText("bench", text, &opponent).ok) {
        state.SkipWithError("the character file does not load");
        return;
    }
    eng::random().seed(1);
    const auto restart = [&] {
        player.hp = player.hpLimit = player.hpMax;
        opponent.hp = opponent.hpLimit = opponent.hpMax;
        player.initialize(1);
        opponent.initialize(2);
        player.posX = 200;
        opponent.posX = 600;
        player.posY = opponent.posY = 160;
    };
    restart();
    for (auto _ : state) {
        player.runCpuTurn(&opponent);
        opponent.runCpuTurn(&player);
        player.recover();
        opponent.recover();
        player.movePosition(&opponent);
        opponent.movePosition(&player);
        benchmark::DoNotOptimize(player.doAttack(&opponent));
        benchmark::DoNotOptimize(opponent.doAttack(&player));
        player.updateMotion();
        opponent.updateMotion();
        if (player.hp < 0 || opponent.hp < 0) restart();
    }
}
BENCHMARK(BM_MatchStep);

}  // namespace

BENCHMARK_MAIN();
