// Memory over a whole 12-stage single-player run: the game as shipped (AppDelegate, opened with
// --fight --mode 0), each stage's fight scene built by the run itself when the scoreboard's OK is
// touched. Each stage is fought for five seconds of punches and then won the short way (the
// opponent left with 1 hp in reach of a punch). Prints the resident memory at each stage's
// scoreboard (with the pixel bytes the texture cache holds) and the peak of the whole process.
//
//     zarvok_run_memory_bench --headless          (off-screen, software renderer)
//     xvfb-run -a zarvok_run_memory_bench         (a window: the accelerated renderer where there is one)
//
// --without-decode-ahead loads every picture when the fight scene asks for it, for comparison.
// --breakdown also prints, at the end, the resident memory by mapping (libraries, files, heap).
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "AppDelegate.h"
#include "GameManager.h"
#include "GameOptions.h"
#include "RunDriver.h"
#include "eng/Director.h"
#include "eng/Host.h"
#include "eng/Sprite.h"

namespace {

constexpr int kPunchFrames = 300;  // frames of punches before the stage is won
constexpr int kBoardFrames = 60;   // frames the scoreboard is read

class MemoryRun : public AppDelegate {
  public:
    bool applicationDidFinishLaunching() override {
        if (!AppDelegate::applicationDidFinishLaunching()) return false;
        eng::Director::getInstance().setTickStartHook([this] { tick(); });
        return true;
    }
    bool finished() const { return finished_; }
    // Also prints where the resident memory lies at the end (which libraries, files, the heap).
    void setBreakdown(bool on) { breakdown_ = on; }

  private:
    void tick() {
        SceneFighting* fight = benchrun::runningFight();
        if (fight == nullptr || finished_) return;
        if (fight != fight_ || fight->match.fightPhase != phase_) {
            if (fight != fight_) retried_ = false;
            fight_ = fight;
            phase_ = fight->match.fightPhase;
            phaseFrames_ = 0;
            std::fprintf(stderr, "memory run: stage %d, phase %d\n", GameManager::getInstance()->stageNum,
                         phase_);
        }
        ++phaseFrames_;
        if (phase_ == FightPhase::kFight) {
            // A retried stage is won at once: in a slow window the match clock (real time) can run
            // out during the punches, and the same stage would be lost again and again.
            const int punchFrames = retried_ ? 0 : kPunchFrames;
            if (phaseFrames_ <= punchFrames) {
                if (phaseFrames_ % 12 == 0) benchrun::touch(benchrun::kOpenRing, true);
                if (phaseFrames_ % 12 == 1) benchrun::touch(benchrun::kOpenRing, false);
            } else if ((phaseFrames_ - punchFrames) % 30 == 1) {
                // The knock-out punch, again every half second should one be guarded or dodged.
                benchrun::leaveOpponentOneBlow(*fight);
                benchrun::touch(benchrun::kOpenRing, true);
            } else if ((phaseFrames_ - punchFrames) % 30 == 2) {
                benchrun::touch(benchrun::kOpenRing, false);
            }
        } else if (phase_ == FightPhase::kStageOver && phaseFrames_ == kBoardFrames) {
            const bool won = fight->match.stageOutcome == StageOutcome::kPlayerWon;
            if (!won) {
                retried_ = true;  // the retry plays the stage again
                benchrun::touch(benchrun::kRetryYes, true);
                benchrun::touch(benchrun::kRetryYes, false);
                return;
            }
            const int stage = GameManager::getInstance()->stageNum;
            const eng::TextureCache& cache = eng::Director::getInstance().getTextureCache();
            std::printf("stage %d: %.1f MB resident (pictures held: %.1f MB)\n", stage,
                        benchrun::statusKb("VmRSS") / 1024.0,
                        static_cast<double>(cache.heldBytes()) / 1048576.0);
            std::fflush(stdout);
            if (stage >= 12) {
                std::printf("peak: %.1f MB resident\n", benchrun::statusKb("VmHWM") / 1024.0);
                if (breakdown_) {
                    std::printf("resident at the last scoreboard, by mapping (largest first):\n");
                    const auto mappings = benchrun::residentByMapping();
                    for (std::size_t i = 0; i < mappings.size() && i < 16; ++i)
                        std::printf("  %8.1f MB  %s\n", static_cast<double>(mappings[i].second) / 1024.0,
                                    mappings[i].first.c_str());
                }
                finished_ = true;
                eng::Director::getInstance().end();
                return;
            }
            benchrun::touch(benchrun::kBoardOk, true);
            benchrun::touch(benchrun::kBoardOk, false);
        }
    }

    SceneFighting* fight_ = nullptr;
    int phase_ = -1;
    int phaseFrames_ = 0;
    bool retried_ = false;
    bool finished_ = false;
    bool breakdown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zarvok_run_memory_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> words;
    bool breakdown = false;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--breakdown") {
            breakdown = true;
        } else if (std::string(argv[i]) == "--without-decode-ahead") {
            eng::TextureCache::setDecodeAheadEnabled(false);
        } else {
            words.emplace_back(argv[i]);
        }
    }
    for (const char* w :
         {"--fight", "--mode", "0", "--player", "1", "--stage", "1", "--frames", "200000", "--config-dir"})
        words.emplace_back(w);
    words.push_back(dir.string());
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    MemoryRun app;
    app.setBreakdown(breakdown);
    const int code = eng::runDesktop(static_cast<int>(args.size()), args.data(), app, {ZARVOK_RESOURCES_DIR},
                                     gameCommandLineOptions());
    std::filesystem::remove_all(dir);
    if (!app.finished()) {
        std::fprintf(stderr, "the run did not reach the twelfth stage's scoreboard\n");
        return code == 0 ? 1 : code;
    }
    return code;
}
