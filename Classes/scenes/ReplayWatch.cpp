// Watching a replay inside the game (see ReplayWatch.h).
#include "ReplayWatch.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "FightReplay.h"
#include "GameManager.h"
#include "FightTrace.h"
#include "ReplayFile.h"
#include "SceneFighting.h"
#include "SceneRouter.h"
#include "eng/Director.h"
#include "eng/Settings.h"

namespace replaywatch {
namespace {

// Runs one replay at a time from a single shared `Watch`. `start` checks the file first, then
// swaps in a temporary settings store, prepares the first fight and hands the replay to
// `ReplayPlayer`, whose callbacks feed whichever fight is running. `end` undoes this, and `leave`
// chooses between the list and closing the program. The speed functions change the same state and
// pass it to the director through `installSpeed`.
struct Watch {
    bool active = false;
    Origin origin = Origin::List;
    std::unique_ptr<eng::Settings> playersStore;  // put back when a replay from the list ends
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
    // Normal speed needs no callback, so the director's own tick count applies.
    if (w.speed == 1 && !w.stepPending) {
        eng::Director::getInstance().setTickCount(nullptr);
        return;
    }
    eng::Director::getInstance().setTickCount([] {
        Watch& now = watch();
        // A waiting step is used up by one frame: paused, the frames after `stepOnce` run 1, 0, 0
        // steps.
        if (now.stepPending) {
            now.stepPending = false;
            return 1;
        }
        return now.speed;
    });
}

}  // namespace

Refusal start(const std::string& path, Origin origin, std::string& error, const std::string& tracePath) {
    std::optional<Replay> replay = readReplayFile(path, error);
    if (!replay) return Refusal::Unreadable;
    if (replay->fights.empty()) {
        error = "the replay holds no fight";
        return Refusal::Unreadable;
    }
    if (const std::string changed = changedCharacterFiles(*replay); !changed.empty()) {
        error = changed;
        return Refusal::CharactersChanged;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "zarvok-replay-XXXXXX").string();
    // `mkdtemp` writes the final name over the X's in place, so `folder` must be a mutable string.
    // This is the last refusal, and `Watch` is still untouched here.
    if (::mkdtemp(folder.data()) == nullptr) {
        error = "no temporary folder for the replay's settings";
        return Refusal::NoFolder;
    }
    Watch& w = watch();
    w.origin = origin;
    w.folder = folder;
    // `setSettings` hands back the store it replaces, and `Watch` owns it until `end`. The swap
    // precedes `prepareFirstFight`, so settings used from there on are the replay's.
    w.playersStore = eng::setSettings(
        std::make_unique<eng::Settings>((std::filesystem::path(folder) / "settings.txt").string()));
    w.active = true;
    GameManager& g = *GameManager::getInstance();
    prepareFirstFight(g, *replay);
    if (!tracePath.empty()) FightTrace::open(tracePath, g);
    // Moves the replay away, so `prepareFirstFight` has to read it earlier.
    ReplayPlayer& player = ReplayPlayer::start(std::move(*replay));
    player.deliver = [](const ReplayInput& in) {
        // The fight is looked up at each delivery because scenes change between fights; with none
        // running, the input is dropped.
        if (SceneFighting* fight = SceneFighting::running()) fight->replayInput(in);
    };
    player.deliverEvent = [](const ReplayEvent& e) {
        if (SceneFighting* fight = SceneFighting::running()) fight->replayEvent(e);
    };
    player.onFinished = [] {
        if (watch().origin == Origin::CommandLine) {
            eng::Director::getInstance().end();
        } else if (SceneFighting* fight = SceneFighting::running()) {
            // Comes back to `leave` below, with the scene's listener removal as `beforeLeaving`.
            fight->leaveReplay();
        }
    };
    return Refusal::None;
}

bool begin(const std::string& path, std::string& error) {
    return start(path, Origin::List, error) == Refusal::None;
}

void leave(const std::function<void()>& beforeLeaving) {
    if (active() && watch().origin == Origin::List) {
        // Ends first, so the player's store is back before the router is asked for the list.
        end();
        SceneRouter::go(SceneRouter::Destination::Replays, beforeLeaving);
    } else {
        eng::Director::getInstance().end();
    }
}

bool active() {
    return watch().active;
}

void end() {
    Watch& w = watch();
    // A second call would otherwise install the already moved, empty store.
    if (!w.active) return;
    w.active = false;
    ReplayPlayer::stop();
    setSpeed(1);
    // From the command line the replay's store stays to the program's end: the player's store is
    // never written by a replay, not even when the host closes it.
    if (w.origin == Origin::List) eng::setSettings(std::move(w.playersStore));
    w.playersStore.reset();
    std::error_code ignored;
    // With the error code, a failed removal does not throw.
    std::filesystem::remove_all(w.folder, ignored);
}

void setSpeed(int stepsPerFrame) {
    Watch& w = watch();
    // Clamps to 0..4: -1 gives 0 and 7 gives 4.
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
    // A flag, not a count: two calls before the next frame still run one step.
    w.stepPending = true;
    installSpeed();
}

}  // namespace replaywatch
