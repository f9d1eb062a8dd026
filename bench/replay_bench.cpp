// What recording a fight costs: the match step with the recorder on and off, side by side (run with
// --benchmark_repetitions=9 --benchmark_report_aggregates_only=true for the medians), and saving a
// two-minute fight's replay (compressing and writing the file), with its size in bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FightMatch.h"
#include "FightReplay.h"
#include "Fighter.h"
#include "GameManager.h"
#include "ReplayFile.h"
#include "eng/Clock.h"
#include "eng/Random.h"
#include "eng/PlatformScope.h"

namespace {

constexpr int kTwoMinutes = 120 * 60;

std::string characterText() {
    std::ifstream in(ZARVOK_BENCH_CHARACTER);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A match in its fight phase, both sides steered by the computer, on a test clock that moves
// 1/60 s a step give or take up to 1.5 ms, as a window's fight scene reads it.
struct Fight {
    eng::PlatformScope services;
    eng::TickClock* clock = nullptr;
    GameManager* game = GameManager::getInstance();
    FightMatch match{*game};
    bool ok = false;
    std::uint32_t jitter = 1;

    Fight() {
        auto c = std::make_unique<eng::TickClock>(eng::WallTime{1735689600, 0});
        clock = c.get();
        services.clock(std::move(c));
        const std::string text = characterText();
        match.player = std::make_unique<Fighter>();
        match.opponent = std::make_unique<Fighter>();
        ok = GameManager::loadCharacterText("bench", text, match.player.get()).ok &&
             GameManager::loadCharacterText("bench", text, match.opponent.get()).ok;
        if (!ok) return;
        match.player->initialize(1);
        match.opponent->initialize(2);
        match.begin(RingLimits{1600.0f, 600.0f});
        match.playerSteeredByCpu = true;
        match.startFight();
    }
    // One step as the fight scene takes it; with a recorder, what the scene tells it.
    void step(FightRecorder* recorder, std::int64_t n) {
        if (recorder) {
            recorder->tick();
            if (n % 9 == 0) recorder->event({0, ReplayEvent::GesturePress, 0, 500, 250});
        }
        benchmark::DoNotOptimize(match.step({}).events.size());
        if (recorder) recorder->stepped(this, match, *game);
        clock->onTick();
        // A window's frames come a little early or late: the clock readings of a real fight are
        // not all the same step, and compress less well than the test clock's.
        jitter = jitter * 1103515245u + 12345u;
        clock->advanceMicros(static_cast<std::int64_t>((jitter >> 16) % 3001) - 1500);
        if (match.fightPhase != FightPhase::kFight) {
            match.retry();
            match.startFight();
        }
    }
};

void BM_MatchStepRecording(benchmark::State& state) {
    const bool recording = state.range(0) != 0;
    Fight fight;
    if (!fight.ok) {
        state.SkipWithError("the character file does not load");
        return;
    }
    FightRecorder* recorder = nullptr;
    if (recording) {
        recorder = &FightRecorder::start();
        recorder->beginFight(*fight.game, &fight);
    }
    std::int64_t n = 0;
    for (auto _ : state) {
        fight.step(recorder, n);
        // A fight lasts two minutes; then the next one begins (as the next scene would).
        if (recorder && ++n % kTwoMinutes == 0) recorder->beginFight(*fight.game, &fight);
    }
    FightRecorder::stop();
}
BENCHMARK(BM_MatchStepRecording)->ArgName("recording")->Arg(0)->Arg(1);

// A two-minute fight recorded, then its replay compressed and written, as when the fight ends.
void BM_SaveTwoMinuteFight(benchmark::State& state) {
    Fight fight;
    if (!fight.ok) {
        state.SkipWithError("the character file does not load");
        return;
    }
    FightRecorder& recorder = FightRecorder::start();
    recorder.beginFight(*fight.game, &fight);
    for (std::int64_t n = 0; n < kTwoMinutes; ++n) fight.step(&recorder, n);
    const std::string path = (std::filesystem::temp_directory_path() / "zarvok_bench.replay").string();
    std::string error;
    for (auto _ : state) {
        if (!writeReplayFile(path, recorder.replay(), error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["text_bytes"] = static_cast<double>(recorder.replay().serialize().size());
    std::filesystem::remove(path);
    FightRecorder::stop();
}
BENCHMARK(BM_SaveTwoMinuteFight)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
