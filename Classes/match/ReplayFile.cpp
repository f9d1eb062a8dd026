// Replay files on disk and the saved replays folder (see ReplayFile.h).
#include "ReplayFile.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Roster.h"
#include "RunRecord.h"
#include "Sha256.h"
#include "eng/Clock.h"
#include "eng/Files.h"
#include "eng/Settings.h"

namespace fs = std::filesystem;

namespace {

// Stores replays as one header line followed by zlib-packed text, reads that form or plain text
// back, and keeps the folder of saved replays. Reading runs from readReplayFile through
// replayFromFileBytes to Replay::parse, and a refusal comes back as an empty optional with its
// reason in `error`. save builds names from the UTC time and a running number, and the listing and
// the removal of old fights rely on name order being age order. describe opens a listed file and
// compares its character files with the recorded hashes.
std::string header(int version, std::size_t textSize) {
    return "zarvok-replay " + std::to_string(version) + " zlib " + std::to_string(textSize) + "\n";
}

}  // namespace

std::string replayFileBytes(const Replay& replay) {
    const std::string text = replay.serialize();
    // compress2 takes the buffer's capacity in `size` and leaves the packed length there.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return text;  // cannot happen with a buffer of compressBound's size; the plain text still reads
    // Without this, the unused tail of the worst-case buffer would go into the file as zero bytes.
    packed.resize(size);
    return header(replay.formatVersion, text.size()) + packed;
}

std::optional<Replay> replayFromFileBytes(const std::string& bytes, std::string& error,
                                          std::size_t maxTextBytes) {
    const std::size_t lineEnd = bytes.find('\n');
    // Only the first 200 bytes at most are searched for header words. With no line end, lineEnd is
    // npos, the largest value, and the minimum picks 200.
    std::istringstream line(bytes.substr(0, std::min(lineEnd, std::size_t{200})));
    std::string magic, packing;
    long version = 0;
    unsigned long textSize = 0;
    if (!(line >> magic) || magic != "zarvok-replay") {
        error = "not a replay file";
        return std::nullopt;
    }
    if (!(line >> version)) {
        error = "damaged replay: bad format version";
        return std::nullopt;
    }
    // Checked before the packing word, so a file of another format gets the version refusal and
    // not a complaint about its header.
    if (version < Replay::kOldestFormatVersion || version > Replay::kFormatVersion) {
        error = Replay::formatRefusal(static_cast<int>(version));
        return std::nullopt;
    }
    if (!(line >> packing)) return Replay::parse(bytes, error);  // the plain text form
    // The claimed size is held to the limits here and below before a buffer of that size is made.
    // The line end is required because npos + 1 wraps to 0, and the header itself would be taken
    // for packed data.
    if (packing != "zlib" || !(line >> textSize) || textSize > kMaxReplayTextBytes ||
        lineEnd == std::string::npos) {
        error = "damaged replay: bad header line";
        return std::nullopt;
    }
    if (textSize > maxTextBytes) {
        error = "the replay's text of " + std::to_string(textSize) + " bytes is larger than " +
                std::to_string(maxTextBytes) + " bytes";
        return std::nullopt;
    }
    std::string text(textSize, '\0');
    uLongf size = textSize;
    const std::string packed = bytes.substr(lineEnd + 1);
    // `size` goes in as the room available and comes out as the bytes written. Text longer than
    // the header claims makes uncompress fail; shorter text is caught by the comparison with
    // textSize.
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size,
                   reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        size != textSize) {
        error = "damaged replay: its compressed contents do not unpack (the file was changed or cut short)";
        return std::nullopt;
    }
    return Replay::parse(text, error);
}

bool writeReplayFile(const std::string& path, const Replay& replay, std::string& error) {
    // Synced before and after the rename: a power cut leaves the old file or the new one.
    return eng::replaceFileWhole(path, replayFileBytes(replay), error);
}

std::optional<Replay> readReplayFile(const std::string& path, std::string& error, std::size_t maxTextBytes) {
    const eng::FileRead file = eng::readBoundedFile(path, eng::FileKind::Replay, eng::RefusalLog::Quiet);
    if (!file.ok()) {
        error = "cannot read " + path + ": " + file.reason;
        return std::nullopt;
    }
    return replayFromFileBytes(file.bytes, error, maxTextBytes);
}

// Returns the first difference found, or an empty string when each fight's two files match their
// hashes.
std::string changedCharacterFiles(const Replay& replay) {
    for (const ReplayFight& f : replay.fights) {
        // Only the roster's own files are read: a replay cannot name another file to be opened.
        if (f.playerFile != characterFileFor(f.player) || f.enemyFile != characterFileFor(f.enemy))
            return "the replay names other character files than the roster's";
        for (const auto& [file, hash] :
             {std::pair{f.playerFile, f.playerHash}, std::pair{f.enemyFile, f.enemyHash}}) {
            const std::optional<std::string> bytes = eng::files().readAll(file, eng::FileKind::Character);
            if (!bytes) return "character file " + file + " is missing";
            if (sha256Hex(*bytes) != hash)
                return "character file " + file + " has changed since the fight was recorded";
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Saved replays

namespace savedreplays {
namespace {

constexpr const char* kFightSuffix = "-fight.replay";
constexpr const char* kRunSuffix = "-run.replay";

bool endsWith(const std::string& s, const std::string& end) {
    // The length test must come first: for a shorter name the unsigned subtraction would wrap and
    // compare would throw.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The saved files of one kind, oldest first (their names begin with the time they were saved).
std::vector<fs::path> filesOf(const std::string& suffix, const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    // The error_code forms do not throw, so a folder that does not exist yet gives an empty list.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && endsWith(it->path().filename().string(), suffix))
            out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::string folder() {
    const fs::path settingsFile = eng::settings().filePath();
    // A settings file in another place than the default takes the replays with it, into a folder
    // beside it.
    if (settingsFile.string() != eng::defaultSettingsPath("zarvok"))
        return (settingsFile.parent_path() / "replays").string();
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path base;
    // A relative XDG_DATA_HOME is passed over, as if it were not set.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home != nullptr && home[0] != '\0' ? home : ".") / ".local" / "share";
    }
    return (base / "zarvok" / "replays").string();
}

std::string save(const Replay& replay, Kind kind, std::string& error, const std::string& into) {
    const fs::path dir = into.empty() ? folder() : into;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot make the replays folder " + dir.string() + ": " + ec.message();
        return "";
    }
    const std::time_t now = eng::clock().now().sec;
    std::tm utc{};
    // UTC has no daylight-saving jumps, which in local time could give a later replay an earlier
    // name.
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    // Names sort in the order they were saved: within one second, after the last one taken (of
    // either kind, and even when the oldest fights of that second have been removed since).
    const auto nameFor = [&](int n, const char* suffix) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%03d%s", stamp, n, suffix);
        return dir / name;
    };
    int next = 0;
    const std::string prefix = std::string(stamp) + "-";
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // atoi stops at the dash after the number: "004-run.replay" gives 4, so `next` becomes 5.
        // The highest number counts, not how many files there are.
        if (name.compare(0, prefix.size(), prefix) == 0)
            next = std::max(next, std::atoi(name.c_str() + prefix.size()) + 1);
    }
    // A fourth digit would break the name order, since "1000" sorts before "999".
    if (next >= 1000) {
        error = "too many replays saved within one second";
        return "";
    }
    const fs::path path = nameFor(next, kind == Kind::Run ? kRunSuffix : kFightSuffix);
    if (!writeReplayFile(path.string(), replay, error)) return "";
    // Reached only after the new file is written, so a failed save removes nothing. Run replays
    // are neither counted nor removed.
    if (kind == Kind::Fight) {
        std::vector<fs::path> fights = filesOf(kFightSuffix, dir);
        // The sum on the left avoids an unsigned wrap when there are fewer than kKeptFights. With
        // two too many, indices 0 and 1 go, the oldest. A failed removal does not fail the save.
        for (std::size_t i = 0; i + kKeptFights < fights.size(); ++i) fs::remove(fights[i], ec);
    }
    return path.string();
}

std::vector<Entry> listFiles(const std::string& dir) {
    std::vector<Entry> out;
    for (const Kind kind : {Kind::Fight, Kind::Run}) {
        for (const fs::path& p : filesOf(kind == Kind::Run ? kRunSuffix : kFightSuffix, dir)) {
            Entry e;
            e.path = p.string();
            e.kind = kind;
            out.push_back(std::move(e));
        }
    }
    // Newest first: the file names begin with the time they were saved.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        // The two kinds were added as separate groups, so this merges them by time. A full-path
        // comparison is not needed, as they share one folder.
        return fs::path(a.path).filename() > fs::path(b.path).filename();
    });
    return out;
}

void describe(Entry& e, std::size_t maxTextBytes) {
    std::string error;
    const std::optional<Replay> replay = readReplayFile(e.path, error, maxTextBytes);
    // Set before the outcome is known: a replay that cannot be read counts as described too, with
    // the reason in `refusal`.
    e.described = true;
    if (!replay || replay->fights.empty()) {
        e.refusal = replay ? "the replay holds no fight" : error;
        return;
    }
    const ReplayFight& first = replay->fights.front();
    const ReplayFight& last = replay->fights.back();
    // The start comes from the first fight, while the fighters, outcome and score come from the
    // last, so a run shows how far it got.
    e.startedMicros = first.clock.empty() ? 0 : first.clock.front();
    e.player = last.player;
    e.enemy = last.enemy;
    e.fights = static_cast<int>(replay->fights.size());
    e.outcome = last.outcome;
    e.runScore = last.runAfter.empty() ? 0 : last.runAfter.front();
    // The details above stay filled in even when a changed character file puts a reason here.
    e.refusal = changedCharacterFiles(*replay);
}

std::vector<Entry> list() {
    std::vector<Entry> out = listFiles(folder());
    // Each file is read and unpacked whole here; listFiles alone goes by the names.
    for (Entry& e : out) describe(e);
    return out;
}

}  // namespace savedreplays
