// Replay files on disk (see ReplayFile.h).
#include "ReplayFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Roster.h"
#include "Sha256.h"
#include "eng/Files.h"

bool writeReplayFile(const std::string& path, const Replay& replay, std::string& error) {
    const std::string text = replay.serialize();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "writing " + path + " failed";
        return false;
    }
    return true;
}

std::optional<Replay> readReplayFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return Replay::parse(bytes.str(), error);
}

std::string changedCharacterFiles(const Replay& replay) {
    for (const ReplayFight& f : replay.fights) {
        // Only the roster's own files are read: a replay cannot name another file to be opened.
        if (f.playerFile != characterFileFor(f.player) || f.enemyFile != characterFileFor(f.enemy))
            return "the replay names other character files than the roster's";
        for (const auto& [file, hash] :
             {std::pair{f.playerFile, f.playerHash}, std::pair{f.enemyFile, f.enemyHash}}) {
            const std::optional<std::string> bytes = eng::files().readAll(file);
            if (!bytes) return "character file " + file + " is missing";
            if (sha256Hex(*bytes) != hash)
                return "character file " + file + " has changed since the fight was recorded";
        }
    }
    return {};
}
