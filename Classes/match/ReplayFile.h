// Replay files on disk, and what a replay needs to be played: the same character files.
#pragma once

#include <optional>
#include <string>

#include "FightReplay.h"

// Writes the replay (replacing the file). False, with the reason, when it cannot be written.
bool writeReplayFile(const std::string& path, const Replay& replay, std::string& error);
// Reads and parses a replay file; nullopt with the reason when it is missing, damaged or of
// another format version.
std::optional<Replay> readReplayFile(const std::string& path, std::string& error);
// Empty when every character file the replay was fought with has the recorded content now; else
// which one changed.
std::string changedCharacterFiles(const Replay& replay);
