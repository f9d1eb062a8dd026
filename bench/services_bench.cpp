// Benchmarks of the engine's services: painting a tutorial page at one and two pixels per design
// unit, a tick of the hit-spark emitter at full load, a settings write (synced to disk), and
// reading a music track's length.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "WebPage.h"
#include "eng/Audio.h"
#include "eng/Files.h"
#include "eng/Particles.h"
#include "eng/Settings.h"

namespace {

void useResources() {
    eng::files().clearSearchPaths();
    eng::files().addSearchPath(ZARVOK_RESOURCES_DIR);
}

// Parse, lay out and paint the title's tutorial page in the title scene's view (533 wide).
void BM_TutorialPagePaint(benchmark::State& state) {
    useResources();
    const std::string html = eng::files().readAll("tutorial/index.html").value_or("<p>missing</p>");
    const float density = static_cast<float>(state.range(0));
    for (auto _ : state) {
        eng::web::Page page;
        page.load(html, "tutorial/index.html", density);
        page.layout(533, 480);
        benchmark::DoNotOptimize(page.render(8192));
    }
}
BENCHMARK(BM_TutorialPagePaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One 1/60 s step of the hit-spark emitter kept busy (reset whenever it runs dry).
void BM_HitSparksUpdate(benchmark::State& state) {
    useResources();
    eng::ParticleConfig config;
    eng::loadParticleConfig("particles/damage.plist", config);
    config.duration = -1;
    config.textureFileName.clear();
    eng::ParticleSystem sparks(config);
    sparks.resetSystem();
    for (auto _ : state) sparks.update(1.0f / 60.0f);
    state.counters["particles"] = static_cast<double>(sparks.particleCount());
}
BENCHMARK(BM_HitSparksUpdate);

// One setter call: the whole store written to a temporary file, synced, renamed, folder synced.
void BM_SettingsWrite(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "zarvok-bench-settings";
    std::filesystem::remove_all(dir);
    eng::Settings settings((dir / "settings.txt").string());
    for (int i = 0; i < 16; ++i) settings.setInt("key_" + std::to_string(i), i);
    int n = 0;
    for (auto _ : state) settings.setInt("score_sum_saved", ++n);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMicrosecond);

// One save of a file replaced whole, as a run's replay is saved (about 20 KB here): with the file
// and folder synced around the rename (1), and without (0), in the temporary folder's file system.
void BM_ReplaceFileWhole(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "zarvok-bench-replace";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "run.replay").string();
    const std::string bytes(20 * 1024, 'r');
    std::string error;
    for (auto _ : state)
        if (!eng::replaceFileWhole(path, bytes, error, state.range(0) != 0))
            state.SkipWithError(error.c_str());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReplaceFileWhole)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The silent engine's length of a music track (walks every MP3 frame header).
void BM_TrackLength(benchmark::State& state) {
    useResources();
    const std::string path = eng::files().fullPathFor("music/zarvok_music01.mp3");
    for (auto _ : state) benchmark::DoNotOptimize(eng::trackLengthSeconds(path));
}
BENCHMARK(BM_TrackLength)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
