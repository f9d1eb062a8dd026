// Playing a replay inside the game: the one way a replay starts, whether the Replays list opens it
// or the command line names it (--replay, --verify), and the replay's own controls (pause, one
// match step, 2x and 4x, back). While a replay plays, the fights read its settings store of their
// own (so nothing they save reaches the player's) and its clock and input; when a replay opened
// from the list ends, or Back is touched, the player's store and the recording of new fights come
// back.
#pragma once

#include <functional>
#include <string>

namespace replaywatch {

// Where a replay was opened: what its end leads to.
enum class Origin {
    List,         // back to the Replays list
    CommandLine,  // the program's end
};

// Why a replay could not start.
enum class Refusal {
    None,
    Unreadable,         // missing, damaged, another format version, or no fight in it
    CharactersChanged,  // a character file it was fought with has changed since
    NoFolder,           // no temporary folder for its settings store
};

// Starts playing the replay at `path` into the fight scenes that follow: its own settings store,
// the shared state set for its first fight (the caller then opens the fight scene), a trace of its
// fights at `tracePath` when one is named. On refusal, the reason is in `error` and nothing has
// changed.
Refusal start(const std::string& path, Origin origin, std::string& error, const std::string& tracePath = "");
// The Replays list's start: true when the replay plays.
bool begin(const std::string& path, std::string& error);
// Whether a replay is playing.
bool active();
// A played replay is left (played out or its Back): from the list, it ends and `beforeLeaving`
// runs as the fight scene gives way to the list; from the command line, the program ends.
void leave(const std::function<void()>& beforeLeaving);
// Stops it: the player's store back (from the list), the replay's folder removed, the speed back
// to normal.
void end();

// Playback speed: 0 paused, 1, 2 or 4 match steps a frame.
void setSpeed(int stepsPerFrame);
int speed();
// While paused: the next frame runs exactly one match step.
void stepOnce();

}  // namespace replaywatch
