// Watching a replay inside the game (see ReplayWatch.h).
#include "ReplayWatch.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "FightReplay.h"
#include "GameManager.h"
#include "ReplayFile.h"
#include "SceneFighting.h"
#include "eng/Director.h"
#include "eng/Settings.h"

namespace replaywatch {
namespace {

// Plays a saved replay inside the game: the settings store is swapped for one in a temporary
// folder, the recorded input goes to the running fight, and the director is told how many match
// steps to run per frame. begin() checks the file before it changes any shared state, and end()
// undoes the swap and removes the folder. The state sits in one static Watch, shared by begin(),
// end() and the speed functions.
struct Watch {
    bool active = false;
    std::unique_ptr<eng::Settings> playersStore;  // put back when the replay ends
    std::string folder;                           // the replay's own store, removed at the end
    int speed = 1;
    bool stepPending = false;
};

Watch& watch() {
    static Watch w;
    return w;
}

// The director asks before each frame's tick how many match steps it runs.
void installSpeed() {
    Watch& w = watch();
    if (w.speed == 1 && !w.stepPending) {
        eng::Director::getInstance().setTickCount(nullptr);
        return;
    }
    // At speed 0 the function returns 0 and the match stands still. After stepOnce() it returns 1
    // for one frame, then 0 again.
    eng::Director::getInstance().setTickCount([] {
        Watch& now = watch();
        if (now.stepPending) {
            now.stepPending = false;
            return 1;
        }
        return now.speed;
    });
}

}  // namespace

bool begin(const std::string& path, std::string& error) {
    std::optional<Replay> replay = readReplayFile(path, error);
    if (!replay) return false;
    if (replay->fights.empty()) {
        error = "the replay holds no fight";
        return false;
    }
    if (const std::string changed = changedCharacterFiles(*replay); !changed.empty()) {
        error = changed;
        return false;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "zarvok-replay-XXXXXX").string();
    // mkdtemp writes the real name over the X's, so folder holds the created path afterwards.
    if (::mkdtemp(folder.data()) == nullptr) {
        error = "no temporary folder for the replay's settings";
        return false;
    }
    Watch& w = watch();
    w.folder = folder;
    w.playersStore = eng::setSettings(
        std::make_unique<eng::Settings>((std::filesystem::path(folder) / "settings.txt").string()));
    w.active = true;
    // Has to run before the next line, which moves the replay away.
    prepareFirstFight(*GameManager::getInstance(), *replay);
    ReplayPlayer& player = ReplayPlayer::start(std::move(*replay));
    player.deliver = [](const ReplayInput& in) {
        // The fight is looked up for each input, since a replay can run through several fight
        // scenes.
        if (SceneFighting* fight = SceneFighting::running()) fight->replayInput(in);
    };
    player.onFinished = [] {
        if (SceneFighting* fight = SceneFighting::running()) fight->leaveReplay();
    };
    return true;
}

bool active() {
    return watch().active;
}

void end() {
    Watch& w = watch();
    if (!w.active) return;
    // Cleared first, so a second end() returns early instead of installing the emptied
    // playersStore.
    w.active = false;
    ReplayPlayer::stop();
    setSpeed(1);
    eng::setSettings(std::move(w.playersStore));
    std::error_code ignored;
    std::filesystem::remove_all(w.folder, ignored);
}

void setSpeed(int stepsPerFrame) {
    Watch& w = watch();
    w.speed = stepsPerFrame < 0 ? 0 : stepsPerFrame > 4 ? 4 : stepsPerFrame;
    w.stepPending = false;
    installSpeed();
}

int speed() {
    return watch().speed;
}

void stepOnce() {
    Watch& w = watch();
    if (w.speed != 0) return;
    w.stepPending = true;
    installSpeed();
}

}  // namespace replaywatch
