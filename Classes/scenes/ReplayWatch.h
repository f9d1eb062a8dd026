// Watching a replay inside the game: what the Replays list opens and the replay's own controls
// (pause, one match step, 2x and 4x, back). While a replay plays, the fights read its settings
// store of their own (so nothing they save reaches the player's) and its clock and input; when it
// ends, or Back is touched, the player's store and the recording of new fights come back.
#pragma once

#include <string>

namespace replaywatch {

// Starts playing the saved replay at `path` into the fight scenes that follow: the shared state is
// set for its first fight (the caller then opens the fight scene). False, with the reason, when the
// file is refused (damaged, another version, changed character files) or holds no fight.
bool begin(const std::string& path, std::string& error);
// Whether a replay opened from the Replays list is playing.
bool active();
// Stops it: the player's store back, the speed back to normal.
void end();

// Playback speed: 0 paused, 1, 2 or 4 match steps a frame.
void setSpeed(int stepsPerFrame);
int speed();
// While paused: the next frame runs exactly one match step.
void stepOnce();

}  // namespace replaywatch
