// Replay files on disk, the saved replays folder, and what a replay needs to be played: the same
// character files.
//
// A replay file is one header line, "zarvok-replay <format version> zlib <text size>", followed by
// the replay's text form (Replay::serialize) compressed with zlib. The version stands uncompressed
// so that a file of another version is refused with its number before anything is inflated.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "FightReplay.h"

// The replay in its file form, and back (nullopt with the reason: not a replay, another format
// version, damaged). Plain text files (Replay::serialize alone) are read as well.
// A replay's text is at most this long (the header states it; a larger claim is refused before
// anything is inflated).
inline constexpr std::size_t kMaxReplayTextBytes = 64u * 1024 * 1024;
std::string replayFileBytes(const Replay& replay);
std::optional<Replay> replayFromFileBytes(const std::string& bytes, std::string& error,
                                          std::size_t maxTextBytes = kMaxReplayTextBytes);

// Writes the replay (replacing the file whole: a new file is synced and renamed over the old one,
// and the folder synced). False, with the reason, when it cannot be written.
bool writeReplayFile(const std::string& path, const Replay& replay, std::string& error);
// Reads and parses a replay file; nullopt with the reason when it is missing, damaged, of another
// format version or its text is longer than maxTextBytes. No log lines (a worker may read): the
// caller shows or logs the reason.
std::optional<Replay> readReplayFile(const std::string& path, std::string& error,
                                     std::size_t maxTextBytes = kMaxReplayTextBytes);
// Empty when every character file the replay was fought with has the recorded content now; else
// which one changed.
std::string changedCharacterFiles(const Replay& replay);

// The saved replays: the last kKeptFights fights and every finished run, in a folder of the user's
// data ($XDG_DATA_HOME/zarvok/replays, else ~/.local/share/zarvok/replays). When the settings store
// is kept elsewhere (--config-dir, the tests' temporary folders), the replays go beside it, in its
// "replays" folder, so a run with its own settings has its own replays.
namespace savedreplays {

inline constexpr std::size_t kKeptFights = 20;

std::string folder();

enum class Kind { Fight, Run };
// Saves a replay under a new name of its kind in `into` (folder() when empty); the oldest fights
// beyond kKeptFights are removed (runs are all kept). The file's path, or "" with the reason when
// it cannot be written.
std::string save(const Replay& replay, Kind kind, std::string& error, const std::string& into = "");

// One saved replay as the Replays list shows it.
struct Entry {
    std::string path;
    Kind kind = Kind::Fight;
    std::int64_t startedMicros = 0;  // the first fight's first clock reading
    int player = 1, enemy = 1;       // of the last fight
    int fights = 0;
    int outcome = 0;         // of the last fight
    int runScore = 0;        // the run's score at the end
    std::string refusal;     // why it cannot be played ("" when it can)
    bool described = false;  // the fields above were read from the file
};
// The saved replays, newest first. Files that cannot be read are listed with their refusal.
std::vector<Entry> list();
// The same files, newest first, without reading them (path and kind only).
std::vector<Entry> listFiles(const std::string& dir);
// Reads the entry's file and fills in what the list shows; a replay whose text is longer than
// maxTextBytes is refused as too large to list. Safe on a worker thread.
void describe(Entry& e, std::size_t maxTextBytes = kMaxReplayTextBytes);

}  // namespace savedreplays
