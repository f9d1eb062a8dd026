// Frame times of the Replays list opening over a folder of crafted replays: ten files whose text
// inflates to 60 MB of valid numbers, and ten normal one-fight replays, in the headless host.
// Prints the longest and the median frame of the opening and of the frames until every row is read.
//   zarvok_replays_list_bench [FRAMES]      default 120 frames after the list opens
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "ReplayFile.h"
#include "Roster.h"
#include "SceneReplays.h"
#include "eng/Director.h"
#include "eng/Host.h"

namespace {

Replay oneFight(std::size_t clockReadings) {
    Replay r;
    ReplayFight f;
    f.player = 1;
    f.enemy = 2;
    f.playerFile = characterFileFor(1);
    f.enemyFile = characterFileFor(2);
    f.playerHash = f.enemyHash = std::string(64, '0');
    f.seeds = {1};
    f.clock.assign(clockReadings, 1700000000123456);
    f.ticks = 600;
    f.runAfter = std::vector<int>(16, 0);
    r.fights.push_back(f);
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarvok_replays_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "replays");
    eng::HostConfig config;
    config.settingsPath = (dir / "settings.txt").string();
    config.clockStartSeconds = 1700000000;
    config.resourceDirs = {ZARVOK_RESOURCES_DIR};
    eng::HeadlessHost host(config);
    if (!host.ok()) {
        std::fprintf(stderr, "replays list bench: %s\n", host.error().c_str());
        return 1;
    }
    const std::string huge = replayFileBytes(oneFight(60u * 1024 * 1024 / 17));
    const std::string normal = replayFileBytes(oneFight(2000));
    for (int i = 0; i < 10; ++i) {
        std::ofstream(dir / "replays" / ("20260101-000000-00" + std::to_string(i) + "-fight.replay"),
                      std::ios::binary)
            << huge;
        std::ofstream(dir / "replays" / ("20260102-000000-00" + std::to_string(i) + "-fight.replay"),
                      std::ios::binary)
            << normal;
    }
    std::printf("folder: 10 replays of %zu bytes inflating to %zu, 10 of %zu bytes\n", huge.size(),
                oneFight(60u * 1024 * 1024 / 17).serialize().size(), normal.size());

    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    eng::Director::getInstance().runWithScene(SceneReplays::createScene());
    host.step();
    const double opening = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::vector<double> times;
    int readAt = -1;
    for (int i = 0; i < frames; ++i) {
        const auto t = Clock::now();
        host.step();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        const SceneReplays* list = SceneReplays::from(eng::Director::getInstance().getRunningScene());
        if (readAt < 0 && list != nullptr && !list->reading()) readAt = i + 1;
        // Paced like a 60 Hz display, so the reader runs beside the frames as it would in play.
        std::this_thread::sleep_until(t + std::chrono::microseconds(16667));
    }
    std::printf("opening frame (scene built and first frame drawn): %.2f ms\n", opening);
    std::printf("next %d frames: median %.2f ms, longest %.2f ms; every row read after %d frames\n", frames,
                median(times), *std::max_element(times.begin(), times.end()), readAt);
    // What opening the list cost when it read every file in full on the main thread.
    const auto full = Clock::now();
    const std::vector<savedreplays::Entry> all = savedreplays::list();
    std::printf("the same %zu files read in full on one thread: %.0f ms\n", all.size(),
                std::chrono::duration<double, std::milli>(Clock::now() - full).count());
    std::filesystem::remove_all(dir);
    return 0;
}
