// The rollback layer's own work per frame: a side whose opponent's every input comes late and
// differs from the guess, so that nearly every tick loads a saved state and runs up to 8 steps
// again. The game is the rollback tests' small stand-in, so this measures the layer (saving,
// loading, predicting, packets) plus a near-free step; a real match adds its own step and
// save/load cost for each step replayed.
#include <benchmark/benchmark.h>

#include <numeric>

#include "LossyLink.h"
#include "RollbackSession.h"
#include "TinyGame.h"

namespace {

void BM_RollbackTickAtEightSteps(benchmark::State& state) {
    nettest::LinkProfile profile;
    // One way: the opponent's input is 8 steps old when it arrives, just inside the window.
    profile.delayUs = 8 * 16'667 + 8'000;
    nettest::LossyLink link(profile, 1);
    nettest::TinyGame games[2];
    net::SessionConfig config;
    config.inputDelay = 1;
    net::RollbackSession near(games[0], link.end(0), config);
    config.localSide = 1;
    net::RollbackSession far(games[1], link.end(1), config);
    std::int64_t now = 0;
    int tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        now += 16'667;
        link.setNow(now);
        net::StepInput theirs;
        theirs.code = tick++ % net::StepInput::kCodeCount;  // a new code every step: never guessed
        far.tick(theirs, now);
        state.ResumeTiming();
        near.tick(net::StepInput{}, now);
    }
    const auto& depths = near.stats().rollbackDepths;
    const double stepsReplayed = static_cast<double>(near.stats().stepsReplayed);
    state.counters["rollbacks_per_tick"] =
        static_cast<double>(depths.size()) / static_cast<double>(state.iterations());
    state.counters["mean_depth"] = depths.empty() ? 0 : stepsReplayed / static_cast<double>(depths.size());
}
BENCHMARK(BM_RollbackTickAtEightSteps)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
