// Cost of the fighter model: loading one character file, and one match step of two fighters that
// the computer drives on both sides (the fight scene runs 60 of these a second).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "FightMatch.h"
#include "Fighter.h"
#include "GameManager.h"
#include "MatchClock.h"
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

// One match step of the fight phase, both sides steered by the computer, in the game's ring, on
// the game's services in play (the wall clock, the engine's audio, the trace observer), its result
// kept from step to step as the fight scene keeps it.
template <bool kByValue>
void matchSteps(benchmark::State& state) {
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
    MatchStepResult result;
    for (auto _ : state) {
        if constexpr (kByValue) {
            benchmark::DoNotOptimize(match.step({}).events.size());
        } else {
            match.step({}, result);
            benchmark::DoNotOptimize(result.events.size());
        }
        if (match.fightPhase != FightPhase::kFight) {
            match.retry();
            match.seedRandom(1);
            match.startFight();
        }
    }
}

void BM_MatchStep(benchmark::State& state) {
    matchSteps<false>(state);
}
BENCHMARK(BM_MatchStep);

// The same with a fresh result each step (step() returning it by value).
void BM_MatchStepByValue(benchmark::State& state) {
    matchSteps<true>(state);
}
BENCHMARK(BM_MatchStepByValue);

// A match on a context of its own, for the state benchmarks: the computer on both sides, a clock
// that moves 1/60 s a step (as a rollback steps), well into its fight.
struct BenchMatch {
    explicit BenchMatch(const std::string& text)
        : game(GameManager::createDetached()), clock(eng::WallTime{1767225600, 0}) {
        game->gameMode = GameMode::kFreeFight;
        MatchContext context;
        context.game = game.get();
        context.clock = &clock;
        match = std::make_unique<FightMatch>(context);
        match->player = std::make_unique<Fighter>();
        match->opponent = std::make_unique<Fighter>();
        ok = GameManager::loadCharacterText("bench", text, match->player.get()).ok &&
             GameManager::loadCharacterText("bench", text, match->opponent.get()).ok;
        if (!ok) return;
        match->player->initialize(1);
        match->opponent->initialize(2);
        match->begin(RingLimits{1600.0f, 600.0f});
        match->playerSteeredByCpu = true;
        match->seedRandom(1);
        match->startFight();
        for (int i = 0; i < 600; ++i) step();
    }
    void step() {
        match->step({}, result);
        clock.advance();
    }
    std::unique_ptr<GameManager> game;
    StepClockSource clock;
    std::unique_ptr<FightMatch> match;
    MatchStepResult result;
    bool ok = false;
};

// Saving the state into a buffer and loading it back (a rollback's save each step, its load).
void BM_MatchSaveLoad(benchmark::State& state) {
    BenchMatch m(characterText());
    if (!m.ok) return state.SkipWithError("the character file does not load");
    std::vector<std::uint8_t> buffer;
    buffer.reserve(FightMatch::kStateReserve);
    for (auto _ : state) {
        m.match->save(buffer);
        benchmark::DoNotOptimize(m.match->load(buffer));
    }
    state.counters["bytes"] = static_cast<double>(buffer.size());
}
BENCHMARK(BM_MatchSaveLoad);

// The state's checksum (compared between the sides at confirmed steps).
void BM_MatchChecksum(benchmark::State& state) {
    BenchMatch m(characterText());
    if (!m.ok) return state.SkipWithError("the character file does not load");
    for (auto _ : state) benchmark::DoNotOptimize(m.match->checksum());
}
BENCHMARK(BM_MatchChecksum);

// A rollback of 8 steps: load the state of 8 steps ago, then step 8 times with the clock set back.
void BM_MatchRollback8(benchmark::State& state) {
    BenchMatch m(characterText());
    if (!m.ok) return state.SkipWithError("the character file does not load");
    std::vector<std::uint8_t> saved;
    saved.reserve(FightMatch::kStateReserve);
    m.match->save(saved);
    const std::int64_t savedSteps = m.clock.steps();
    for (auto _ : state) {
        m.match->load(saved);
        m.clock.setSteps(savedSteps);
        for (int i = 0; i < 8; ++i) m.step();
    }
    benchmark::DoNotOptimize(m.match->player->posX);
}
BENCHMARK(BM_MatchRollback8);

}  // namespace

BENCHMARK_MAIN();
