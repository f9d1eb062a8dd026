// Fight build, headless: how long the player waits for the first fight frame after the VS screen,
// and after the scoreboard of a won stage before the next stage, with the fighters' pictures
// decoded ahead (the game as shipped) and without (TextureCache::setDecodeAheadEnabled(false)),
// alternating in one run. Frames are paced at 60 per second, as a window's are, so the worker has
// the real time of the confirmation, the VS screen and the scoreboard.
//
//     zarvok_fight_build_bench [RUNS]      (default 10 of each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "GameManager.h"
#include "Roster.h"
#include "RunDriver.h"
#include "SceneSelect.h"
#include "eng/Director.h"
#include "eng/Host.h"
#include "eng/Log.h"
#include "eng/Sprite.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::microseconds kFrame{16667};

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Sample {
    double fightBuildMs = 0;     // end of the last frame before the build to the first fight frame
    double choiceToFightMs = 0;  // the choice's touch to the first fight frame
    double nextStageMs = 0;      // the scoreboard's OK to the next stage's first frame
};

void freshDirector() {
    auto& d = eng::Director::getInstance();
    d.reset();
    d.setDesignResolution(800, 480, eng::ResolutionPolicy::ShowAll);
    d.setFrameSize(800, 480);
    GameManager::resetForTests();
}

eng::Vec2 centreOf(eng::Node* n) {
    const eng::Rect b = n->getBoundingBox();
    return {(b.minX() + b.maxX()) / 2, (b.minY() + b.maxY()) / 2};
}

// One single-player run from the choice of Karate01 on the select scene to the first frame of
// stage 2, timing the two waits.
bool measure(eng::HeadlessHost& host, bool ahead, Sample& out) {
    eng::TextureCache::setDecodeAheadEnabled(ahead);
    freshDirector();
    auto& d = eng::Director::getInstance();
    GameManager::getInstance()->gameMode = GameMode::kSingle;
    d.runWithScene(SceneSelect::createScene());
    host.step(30);
    SceneSelect* select = SceneSelect::from(d.getRunningScene());
    if (select == nullptr) return false;
    eng::Node* layer = select->getChildByTag(SceneSelect::kMainLayerTag);
    const eng::Vec2 entry = centreOf(layer->getChildByTag(SceneSelect::kEntryTag));
    const eng::Vec2 ok = centreOf(layer->getChildByTag(SceneSelect::kOkTag));
    host.tap(entry.x, entry.y);
    host.step();

    const Clock::time_point choice = Clock::now();
    host.tap(ok.x, ok.y);
    Clock::time_point due = choice;
    for (int frame = 0; frame < 600; ++frame) {
        due += kFrame;
        std::this_thread::sleep_until(due);
        const Clock::time_point stepStart = Clock::now();
        host.step();
        if (!d.isSceneChangePending()) continue;
        // This step built the fight scene (and drew the VS screen once more); the next shows it.
        host.step();
        const Clock::time_point shown = Clock::now();
        if (benchrun::runningFight() == nullptr) return false;
        out.fightBuildMs = msBetween(stepStart, shown);
        out.choiceToFightMs = msBetween(choice, shown);
        break;
    }
    SceneFighting* fight = benchrun::runningFight();
    if (fight == nullptr || fight->loadFailed) return false;

    // Stage 1 won the short way; the scoreboard is read for a second before its OK.
    for (int i = 0; i < 600 && fight->match.fightPhase < FightPhase::kFight; ++i) host.step();
    benchrun::leaveOpponentOneBlow(*fight);
    host.tap(benchrun::kOpenRing.x, benchrun::kOpenRing.y);
    for (int i = 0; i < 1200 && fight->match.fightPhase != FightPhase::kStageOver; ++i) host.step();
    if (fight->match.stageOutcome != StageOutcome::kPlayerWon) return false;
    due = Clock::now();
    for (int frame = 0; frame < 60; ++frame) {
        due += kFrame;
        std::this_thread::sleep_until(due);
        host.step();
    }
    std::this_thread::sleep_until(due + kFrame);
    const Clock::time_point okTouched = Clock::now();
    host.tap(benchrun::kBoardOk.x, benchrun::kBoardOk.y);  // builds the next stage's scene
    host.step();
    const Clock::time_point shown = Clock::now();
    if (benchrun::runningFight() == fight || benchrun::runningFight() == nullptr) return false;
    out.nextStageMs = msBetween(okTouched, shown);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zarvok_fight_build_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    eng::setLogSink([](eng::LogLevel, const std::string&) {});
    int code = 0;
    {
        eng::HostConfig config;
        config.settingsPath = (dir / "settings.xml").string();
        config.resourceDirs = {ZARVOK_RESOURCES_DIR};
        config.writeBehind = true;  // as the desktop program: the settings reach the disk once a tick
        config.clockStartSeconds = 1700000000;
        eng::HeadlessHost host(config);
        if (!host.ok()) {
            std::fprintf(stderr, "no headless host: %s\n", host.error().c_str());
            return 1;
        }
        std::vector<Sample> with, without;
        Sample warm;
        measure(host, true, warm);  // the files into the page cache, the code paths warm
        for (int r = 0; r < runs && code == 0; ++r) {
            for (const bool ahead : {r % 2 == 0, r % 2 != 0}) {
                Sample s;
                if (!measure(host, ahead, s)) {
                    std::fprintf(stderr, "run %d (%s) did not reach the next stage\n", r,
                                 ahead ? "decoded ahead" : "loaded at the build");
                    code = 1;
                    break;
                }
                (ahead ? with : without).push_back(s);
            }
        }
        eng::TextureCache::setDecodeAheadEnabled(true);
        eng::Director::getInstance().reset();
        if (code == 0) {
            const auto col = [](const std::vector<Sample>& v, double Sample::*m) {
                std::vector<double> x;
                for (const Sample& s : v) x.push_back(s.*m);
                return median(x);
            };
            std::printf("Medians of %d runs each, alternating (headless, software renderer, 60 frames/s)\n\n",
                        runs);
            std::printf(
                "| wait | decoded ahead | loaded at the build | ratio |\n| --- | --- | --- | --- |\n");
            const struct {
                const char* name;
                double Sample::*m;
            } rows[] = {{"VS screen's end to the first fight frame", &Sample::fightBuildMs},
                        {"choice to the first fight frame", &Sample::choiceToFightMs},
                        {"scoreboard's OK to stage 2's first frame", &Sample::nextStageMs}};
            for (const auto& row : rows) {
                const double a = col(with, row.m), b = col(without, row.m);
                std::printf("| %s | %.1f ms | %.1f ms | %.2fx |\n", row.name, a, b, b > 0 ? a / b : 0.0);
            }
        }
    }
    std::filesystem::remove_all(dir);
    return code;
}
