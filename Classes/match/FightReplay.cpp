// Recording and playing back fights (see FightReplay.h). The text form, one part per line:
//   zarvok-replay <format version>
//   game <game version>
//   player "<user id>" "<character name>"  quoted, with \\ and \" inside
//   fights <count>
//   fight <mode> <stage> <player> <enemy> <southpaw> <ticks>
//   files <player file> <its SHA-256> <opponent file> <its SHA-256>
//   run <count> <values...>          the run record's fields when the fight began
//   seeds <count> <values...>
//   screens <count> <values...>      the seeds of screens after the fight (from version 3)
//   clock <count> <microseconds...>  the first reading, then each change
//   inputs <count> <tick kind x y>...            before version 4
//   events <count> <tick kind value x y>...      from version 4
//   result <outcome> <stage score> <count> <run score and counters...>
//   end
//   check <SHA-256 of all the lines before>
#include "FightReplay.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iomanip>
#include <memory>
#include <sstream>

#include "FightMatch.h"
#include "GameStates.h"
#include "GameManager.h"
#include "ReplayFile.h"
#include "Roster.h"
#include "RunRecord.h"
#include "Sha256.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Log.h"

#ifndef ZARVOK_GAME_VERSION
// Used when the build sets no version. The value is written unquoted and read back as one word, so
// it must hold no spaces and not be empty.
#define ZARVOK_GAME_VERSION "0"
#endif

namespace {

// Holds null until start() makes a recorder and again after stop(), which is how active() tells
// whether a recording is running.
std::unique_ptr<FightRecorder>& recorderInstance() {
    static std::unique_ptr<FightRecorder> r;
    return r;
}
std::unique_ptr<ReplayPlayer>& playerInstance() {
    static std::unique_ptr<ReplayPlayer> p;
    return p;
}

// The seconds are widened to 64 bits before the multiplication; in 32 bits the product would
// overflow after about 2147 seconds.
std::int64_t micros(eng::WallTime t) {
    return static_cast<std::int64_t>(t.sec) * 1000000 + t.usec;
}
// The inverse of micros(). Division rounds toward zero, so a negative time is shifted to keep the
// microseconds in 0..999999: -1 gives sec 0 and rest -1, which becomes sec -1 and rest 999999.
eng::WallTime wallTime(std::int64_t us) {
    std::int64_t sec = us / 1000000, rest = us % 1000000;
    if (rest < 0) rest += 1000000, sec -= 1;
    return {static_cast<std::int32_t>(sec), static_cast<std::int32_t>(rest)};
}

// SHA-256 of the file's bytes in hex. An unreadable file gives the word "missing" rather than an
// empty string, because the "files" line is read word by word and an empty field would shift those
// after it.
std::string fileHash(const std::string& file) {
    const std::optional<std::string> bytes = eng::files().readAll(file, eng::FileKind::Character);
    return bytes ? sha256Hex(*bytes) : std::string("missing");
}

// The count goes before the values so that Reader::list knows how many to take; an empty list is
// written as the key and 0.
template <class T>
void writeList(std::ostringstream& out, const char* key, const std::vector<T>& values) {
    out << key << ' ' << values.size();
    for (const T& v : values) out << ' ' << v;
    out << '\n';
}

// Nine significant digits are enough to restore a float exactly, so positions survive saving and
// loading. 0.1f, for example, becomes 0.100000001.
std::string floatText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// Bounds that no real fight comes near; a file beyond them is damaged.
constexpr std::size_t kMaxFights = 1000;
// Limits each seed, screen seed, clock, input and event list. It is checked before the list is
// resized, so a damaged count cannot ask for a huge block of memory.
constexpr std::size_t kMaxEntries = 10'000'000;
// In bytes, after unescaping; applies to the quoted texts only.
constexpr std::size_t kMaxText = 1000;

// Reads the replay's text word by word; the first failure names what was expected.
class Reader {
  public:
    explicit Reader(const std::string& text) : in_(text) {}
    // Consumes the next word even when it is the wrong one, so a failed read cannot be retried as
    // something else.
    bool word(const char* expected) {
        std::string w;
        if (!(in_ >> w) || w != expected) return fail(std::string("expected \"") + expected + "\"");
        return true;
    }
    bool text(std::string& out, const char* what) {
        if (!(in_ >> out)) return fail(std::string("missing ") + what);
        return true;
    }
    // A text written with std::quoted: may be empty or hold spaces.
    bool quoted(std::string& out, const char* what) {
        // peek() does not skip spaces, so they are dropped first. The look at the opening quote is
        // needed because std::quoted would otherwise accept a bare word.
        in_ >> std::ws;
        if (in_.peek() != '"' || !(in_ >> std::quoted(out))) return fail(std::string("missing ") + what);
        if (out.size() > kMaxText) return fail(std::string("too long a ") + what);
        return true;
    }
    // Takes a whole word and then converts it on its own, so that leftovers are noticed: "12" is
    // used up to its end and accepted, while "12x" stops at the x and is refused. A value too
    // large for the type is refused as well.
    template <class T>
    bool number(T& out, const char* what) {
        std::string w;
        if (!(in_ >> w)) return fail(std::string("missing ") + what);
        std::istringstream n(w);
        if (!(n >> out) || !n.eof()) return fail(std::string("bad ") + what + " \"" + w + "\"");
        return true;
    }
    // Reads what writeList wrote: key, count, values. The count is held against the limit before
    // any memory is taken for it.
    template <class T>
    bool list(const char* key, std::vector<T>& out, std::size_t limit) {
        std::size_t n = 0;
        if (!word(key) || !number(n, key)) return false;
        if (n > limit) return fail(std::string("too many ") + key);
        out.resize(n);
        for (T& v : out)
            if (!number(v, key)) return false;
        return true;
    }
    // Tries to read one more word and consumes it if there is one, so this is meant as the last
    // call on a reader.
    bool atEnd() {
        std::string w;
        return !(in_ >> w);
    }
    // Keeps the first reason, since later failures tend to follow from it. It returns false so
    // that callers can return its result directly.
    bool fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }
    std::string error;

  private:
    std::istringstream in_;
};

// Reads one fight in exactly the order serialize() writes it, so a change to one needs the same
// change in the other. On false the reason is in r.error and f may be half filled; parse() then
// drops it.
bool readFight(Reader& r, int version, ReplayFight& f) {
    if (!r.word("fight") || !r.number(f.mode, "mode") || !r.number(f.stage, "stage") ||
        !r.number(f.player, "player") || !r.number(f.enemy, "enemy") || !r.number(f.southpaw, "southpaw") ||
        !r.number(f.ticks, "ticks"))
        return false;
    // Stage 13 is a run past its last stage: a scene opened on the run's summary.
    if (f.mode < 0 || f.mode > 3 || f.stage < 1 || f.stage > roster::kStages + 1 || f.player < 1 ||
        f.player > roster::kCount || f.enemy < 1 || f.enemy > roster::kCount || f.ticks < 0)
        return r.fail("fight settings out of range");
    // The names and hashes are unquoted single words, so a file name must not contain spaces. The
    // hashes are only read here, not compared with the files.
    if (!r.word("files") || !r.text(f.playerFile, "player file") || !r.text(f.playerHash, "hash") ||
        !r.text(f.enemyFile, "opponent file") || !r.text(f.enemyHash, "hash"))
        return false;
    // The run list may be shorter than the field table but not longer; setRunFieldValues and
    // runResultValues both cope with a short one.
    if (!r.list("run", f.runBefore, RunRecord::kFields.size()) || !r.list("seeds", f.seeds, kMaxEntries))
        return false;
    // Version 2 has no such line, so the list stays empty and ReplayPlayer::screenSeed goes by the
    // version instead.
    if (version >= 3 && !r.list("screens", f.screenSeeds, kMaxEntries)) return false;
    if (!r.list("clock", f.clock, kMaxEntries)) return false;
    std::size_t n = 0;
    // Starts at 0, which also refuses a negative tick on the first entry.
    std::int64_t lastTick = 0;
    if (version >= 4) {
        if (!r.word("events") || !r.number(n, "events")) return false;
        if (n > kMaxEntries) return r.fail("too many events");
        f.events.resize(n);
        for (ReplayEvent& e : f.events) {
            if (!r.number(e.tick, "event tick") || !r.number(e.kind, "event kind") ||
                !r.number(e.value, "event value") || !r.number(e.x, "event x") || !r.number(e.y, "event y"))
                return false;
            // Playback compares the next entry's tick for equality with its own count and moves on
            // only after delivering, so one entry with a lower tick would block those behind it. A
            // tick equal to f.ticks is allowed: it came after the fight's last counted tick.
            if (e.tick < lastTick || e.tick > f.ticks || e.kind < ReplayEvent::GesturePress ||
                e.kind > ReplayEvent::kLastKind)
                return r.fail("event out of order or of an unknown kind");
            lastTick = e.tick;
        }
    } else {
        if (!r.word("inputs") || !r.number(n, "inputs")) return false;
        if (n > kMaxEntries) return r.fail("too many inputs");
        f.inputs.resize(n);
        for (ReplayInput& in : f.inputs) {
            if (!r.number(in.tick, "input tick") || !r.number(in.kind, "input kind") ||
                !r.number(in.x, "input x") || !r.number(in.y, "input y"))
                return false;
            // The same order rule as for events, since both lists are played back in the same way.
            if (in.tick < lastTick || in.tick > f.ticks || in.kind < ReplayInput::TouchBegan ||
                in.kind > ReplayInput::kLastKind)
                return r.fail("input out of order or of an unknown kind");
            lastTick = in.tick;
        }
    }
    if (!r.word("result") || !r.number(f.outcome, "outcome") || !r.number(f.stageScore, "stage score") ||
        !r.number(n, "result"))
        return false;
    // The values themselves are not interpreted; only their number is bounded, by the size of the
    // field table.
    if (n > RunRecord::kFields.size()) return r.fail("too many results");
    f.runAfter.resize(n);
    for (int& v : f.runAfter)
        if (!r.number(v, "result")) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The run record's fields

std::vector<int> runFieldValues(const GameManager& g) {
    // Reads the fields through the table's member pointers. The order is the table's, so
    // reordering the table would change the meaning of lists already saved.
    std::vector<int> v;
    for (const RunRecordField& f : RunRecord::kFields) v.push_back(g.*(f.writtenFrom));
    return v;
}

// Assigns by position. A shorter list leaves the remaining fields as they are, and values beyond
// the table are ignored.
void setRunFieldValues(GameManager& g, const std::vector<int>& values) {
    for (std::size_t i = 0; i < values.size() && i < RunRecord::kFields.size(); ++i)
        g.*(RunRecord::kFields[i].writtenFrom) = values[i];
}

std::vector<int> runResultValues(const GameManager& g) {
    std::vector<int> v;
    for (const RunRecordField& f : RunRecord::kFields)
        if (f.kind == RunRecordField::Kind::RunScore || f.kind == RunRecordField::Kind::RunCounter)
            v.push_back(g.*(f.writtenFrom));
    return v;
}

// Picks the same fields in the same order as the overload above, so the two results can be
// compared. A position missing from a short list counts as 0.
std::vector<int> runResultValues(const std::vector<int>& fieldValues) {
    std::vector<int> v;
    for (std::size_t i = 0; i < RunRecord::kFields.size(); ++i) {
        const RunRecordField& f = RunRecord::kFields[i];
        if (f.kind == RunRecordField::Kind::RunScore || f.kind == RunRecordField::Kind::RunCounter)
            v.push_back(i < fieldValues.size() ? fieldValues[i] : 0);
    }
    return v;
}

// ---------------------------------------------------------------------------------------------
// Text form

std::string Replay::formatRefusal(int version) {
    return "replay format version " + std::to_string(version) + ", this game reads version " +
           std::to_string(kFormatVersion) + " (and the older ones from version " +
           std::to_string(kOldestFormatVersion) + ")";
}

std::string Replay::serialize() const {
    std::ostringstream out;
    // A replay read from an older file is written in its own version again.
    out << "zarvok-replay " << formatVersion << '\n' << "game " << gameVersion << '\n';
    // Quoted because a name may be empty or contain spaces, either of which would upset a reader
    // that goes word by word.
    out << "player " << std::quoted(userId) << ' ' << std::quoted(character) << '\n';
    out << "fights " << fights.size() << '\n';
    for (const ReplayFight& f : fights) {
        out << "fight " << f.mode << ' ' << f.stage << ' ' << f.player << ' ' << f.enemy << ' ' << f.southpaw
            << ' ' << f.ticks << '\n';
        out << "files " << f.playerFile << ' ' << f.playerHash << ' ' << f.enemyFile << ' ' << f.enemyHash
            << '\n';
        writeList(out, "run", f.runBefore);
        writeList(out, "seeds", f.seeds);
        // These version conditions must agree with those in readFight, or a file could not be read
        // back.
        if (formatVersion >= 3) writeList(out, "screens", f.screenSeeds);
        writeList(out, "clock", f.clock);
        if (formatVersion >= 4) {
            out << "events " << f.events.size();
            for (const ReplayEvent& e : f.events)
                out << ' ' << e.tick << ' ' << e.kind << ' ' << e.value << ' ' << floatText(e.x) << ' '
                    << floatText(e.y);
        } else {
            out << "inputs " << f.inputs.size();
            for (const ReplayInput& in : f.inputs)
                out << ' ' << in.tick << ' ' << in.kind << ' ' << floatText(in.x) << ' ' << floatText(in.y);
        }
        out << '\n';
        out << "result " << f.outcome << ' ' << f.stageScore << ' ' << f.runAfter.size();
        for (const int v : f.runAfter) out << ' ' << v;
        out << '\n';
    }
    out << "end\n";
    // The last line is the SHA-256 of everything before it: an edited byte anywhere is seen.
    const std::string body = out.str();
    // The hash covers the text up to and including the newline after "end"; the check line itself
    // stays outside it.
    return body + "check " + sha256Hex(body) + "\n";
}

// Refuses in stages: not a replay, an unsupported version, then a damaged body. Only the last gets
// the "damaged replay" prefix. Contents are read before the check sum is compared, so a broken
// part is named where possible.
std::optional<Replay> Replay::parse(const std::string& file, std::string& error) {
    // The check line first: the version line must be readable even when the rest is not.
    const std::size_t checkAt = file.rfind("check ");
    // What the check sum covers. Without a check line the whole file is read, so that an earlier
    // fault can still be reported before the missing line is.
    const std::string text = checkAt == std::string::npos ? file : file.substr(0, checkAt);
    Reader r(text);
    Replay replay;
    int version = 0;
    if (!r.word("zarvok-replay")) {
        error = "not a replay file";
        return std::nullopt;
    }
    if (!r.number(version, "format version")) {
        error = r.error;
        return std::nullopt;
    }
    // Checked before anything further is read, because the layout of the rest depends on the
    // version.
    if (version < kOldestFormatVersion || version > kFormatVersion) {
        error = formatRefusal(version);
        return std::nullopt;
    }
    replay.formatVersion = version;
    std::size_t count = 0;
    if (r.word("game") && r.text(replay.gameVersion, "game version") && r.word("player") &&
        r.quoted(replay.userId, "user id") && r.quoted(replay.character, "character name") &&
        r.word("fights") && r.number(count, "fight count")) {
        // Setting the error is enough here: the loop and the tests after it run only while the
        // error is empty.
        if (count > kMaxFights) r.fail("too many fights");
        for (std::size_t i = 0; i < count && r.error.empty(); ++i) {
            ReplayFight f;
            if (readFight(r, version, f)) replay.fights.push_back(std::move(f));
        }
        if (r.error.empty() && r.word("end") && !r.atEnd()) r.fail("data after the end");
        // The check line must begin a line. The last "check " in the file is the one looked at, so
        // the same text inside a name does no harm when a proper check line follows.
        if (r.error.empty() && (checkAt == std::string::npos || (checkAt > 0 && file[checkAt - 1] != '\n')))
            r.fail("no check line");
        // checkAt is a real position here, since its absence has just set an error. The comparison
        // runs to the end of the file, so neither extra bytes after the hash nor a missing final
        // newline are accepted.
        if (r.error.empty() && file.substr(checkAt) != "check " + sha256Hex(text) + "\n")
            r.fail("its contents do not match their check sum (the file was changed or cut short)");
    }
    if (!r.error.empty()) {
        error = "damaged replay: " + r.error;
        return std::nullopt;
    }
    return replay;
}

// ---------------------------------------------------------------------------------------------
// Recording

void prepareFirstFight(GameManager& g, const Replay& replay) {
    // An empty replay leaves the shared state untouched.
    if (replay.fights.empty()) return;
    const ReplayFight& first = replay.fights.front();
    g.gameMode = first.mode;
    g.stageNum = first.stage;
    g.playerChara = first.player;
    g.enemyChara = first.enemy;
    g.southpaw = first.southpaw;
    setRunFieldValues(g, first.runBefore);
}

// Replaces a recorder that is already there, along with its recording. Nothing is saved on the
// way, so a fight still open should be ended first.
FightRecorder& FightRecorder::start() {
    recorderInstance() = std::make_unique<FightRecorder>();
    FightRecorder& r = *recorderInstance();
    r.replay_.gameVersion = ZARVOK_GAME_VERSION;
    r.installHooks();
    return r;
}

void FightRecorder::installHooks() {
    matchclock::install(this);
    // The hook looks the recorder up on each tick instead of capturing it, so it never holds a
    // pointer to one that has been replaced.
    eng::Director::getInstance().setTickStartHook([] {
        if (FightRecorder* rec = FightRecorder::active()) rec->tick();
    });
}

FightRecorder* FightRecorder::active() {
    return recorderInstance().get();
}

// Drops the recording without ending the open fight; call endFight() before it if that fight is to
// be saved.
void FightRecorder::stop() {
    if (!recorderInstance()) return;
    // The clock is released only when it is still this recorder's, because a ReplayPlayer may have
    // installed itself in the meantime.
    if (matchclock::installed() == recorderInstance().get()) matchclock::install(nullptr);
    eng::Director::getInstance().setTickStartHook(nullptr);
    recorderInstance().reset();
}

// Ends the previous fight before anything is changed, as endFight() saves the last entry of the
// list and that must still be the old fight.
void FightRecorder::beginFight(const GameManager& g, const void* owner) {
    endFight();
    owner_ = owner;
    // Versus fights take two people's input, which a replay of today's kind does not hold.
    noting_ = g.gameMode != GameMode::kPractice && !g.versus;
    // Leaves earlier fights in place. With noting_ off the ticks, readings, seeds and events that
    // follow are passed over instead of being added to the last recorded fight.
    if (!noting_) return;
    ReplayFight f;
    f.mode = g.gameMode;
    f.stage = g.stageNum;
    f.player = g.playerChara;
    f.enemy = g.enemyChara;
    f.southpaw = g.southpaw;
    f.playerFile = characterFileFor(g.playerChara);
    f.enemyFile = characterFileFor(g.enemyChara);
    f.playerHash = fileHash(f.playerFile);
    f.enemyHash = fileHash(f.enemyFile);
    f.runBefore = runFieldValues(g);
    // Filled already at the start, so a fight left before its first match step still has a result
    // list.
    f.runAfter = runResultValues(g);
    replay_.fights.push_back(std::move(f));
    replay_.userId = g.userId;
    // Makes the next clock reading an absolute one, so each fight's clock list can be played
    // without the fight before it.
    lastReading_.reset();
    open_ = true;
    if (GameMode::isSingleRun(g.gameMode)) {
        // A new run's first stage, with nothing scored yet, begins a new run replay; every other
        // fight of a run (the next stages, a continued run) adds to the one in progress.
        const std::vector<int> results = runResultValues(g);
        const bool fresh = g.gameMode == GameMode::kSingle && g.stageNum == 1 &&
                           std::all_of(results.begin(), results.end(), [](int v) { return v == 0; });
        if (fresh) runFights_.clear();
        // Stored as an index because adding fights may move the vector's elements, which would
        // leave pointers to them dangling.
        runFights_.push_back(replay_.fights.size() - 1);
    }
}

// The format version is left at its default, the current one, which is the form the recorder's
// events need.
Replay FightRecorder::withFights(std::vector<ReplayFight> fights) const {
    Replay r;
    r.gameVersion = replay_.gameVersion;
    r.userId = replay_.userId;
    r.character = replay_.character;
    r.fights = std::move(fights);
    return r;
}

void FightRecorder::setSaving(bool on) {
    saving_ = on;
    folder_ = on ? savedreplays::folder() : std::string();
}

void FightRecorder::endFight() {
    if (!open_ || replay_.fights.empty()) return;
    // Cleared before saving, so a second call does nothing, even after a failed save. noting_ is
    // left on: later ticks and screen seeds still go into the fight in memory.
    open_ = false;
    if (!saving_) return;
    std::string error;
    const bool saved =
        !savedreplays::save(withFights({replay_.fights.back()}), savedreplays::Kind::Fight, error, folder_)
             .empty();
    lastSaveFailure_ = saved ? "" : error;
    if (!saved) eng::log(eng::LogLevel::Warning, "replay: the fight could not be saved: %s", error.c_str());
}

// Copies the run's fights and forgets them whether or not saving is on, so a second call returns
// "". A failed save also returns "", with the reason in lastSaveFailure_.
std::string FightRecorder::finishRun() {
    std::vector<ReplayFight> fights;
    for (const std::size_t i : runFights_)
        if (i < replay_.fights.size()) fights.push_back(replay_.fights[i]);
    runFights_.clear();
    if (fights.empty() || !saving_) return "";
    std::string error;
    const std::string path =
        savedreplays::save(withFights(std::move(fights)), savedreplays::Kind::Run, error, folder_);
    lastSaveFailure_ = path.empty() ? error : "";
    if (path.empty())
        eng::log(eng::LogLevel::Warning, "replay: the run could not be saved: %s", error.c_str());
    lastRunFile_ = path;
    return path;
}

// Overwrites the result after each step, so the values of the last step remain as the fight's
// result. The owner test ignores steps of a scene other than the one that began last.
void FightRecorder::stepped(const void* owner, const FightMatch& match, const GameManager& g) {
    if (!noting_ || replay_.fights.empty() || owner != owner_) return;
    ReplayFight& f = replay_.fights.back();
    f.outcome = match.stageOutcome;
    f.stageScore = g.thisStageScore;
    f.runAfter = runResultValues(g);
    if (match.player) replay_.character = match.player->name;
}

void FightRecorder::event(ReplayEvent e) {
    if (!noting_ || replay_.fights.empty()) return;
    ReplayFight& f = replay_.fights.back();
    // The caller's tick is replaced by the number of ticks counted so far. An event that comes
    // after 3 ticks gets tick 3, and playback delivers it at the start of its 4th tick, when its
    // own count is 3.
    e.tick = f.ticks;
    f.events.push_back(e);
}

void FightRecorder::gesture(int kind, const eng::Vec2& at, eng::WallTime time) {
    ReplayEvent e;
    e.kind = kind;
    e.x = at.x;
    e.y = at.y;
    // Only these two kinds carry a time. With the last reading at 5.000000 s and a press at
    // 4.990000 s the value is 10000; before the fight's first reading it is 0.
    if (kind == ReplayEvent::GesturePress || kind == ReplayEvent::HoldCheck)
        e.value = lastReading_ ? micros(*lastReading_) - micros(time) : 0;
    event(e);
}

eng::WallTime FightRecorder::read(eng::WallTime live) {
    if (!noting_ || replay_.fights.empty()) return live;
    ReplayFight& f = replay_.fights.back();
    f.clock.push_back(lastReading_ ? micros(live) - micros(*lastReading_) : micros(live));
    lastReading_ = live;
    return live;
}

long FightRecorder::screenSeed(long live) {
    if (noting_ && !replay_.fights.empty()) replay_.fights.back().screenSeeds.push_back(live);
    return live;
}

// Notes the seed and hands it back unchanged. The order of calls matters, because playback returns
// the seeds by position.
long FightRecorder::seed(long value) {
    if (noting_ && !replay_.fights.empty()) replay_.fights.back().seeds.push_back(value);
    return value;
}

// Counts at the start of a tick, before its work, so events that arise during the first tick are
// stamped 1.
void FightRecorder::tick() {
    if (noting_ && !replay_.fights.empty()) ++replay_.fights.back().ticks;
}

// ---------------------------------------------------------------------------------------------
// Playing back

ReplayPlayer& ReplayPlayer::start(Replay replay) {
    playerInstance() = std::make_unique<ReplayPlayer>();
    ReplayPlayer& p = *playerInstance();
    p.replay_ = std::move(replay);
    // Without fights there is nothing to wait for: tick() returns at once and onFinished is not
    // called.
    if (p.replay_.fights.empty()) p.finished_ = true;
    // Takes the clock and tick hooks over from a running recorder; stop() gives them back.
    matchclock::install(&p);
    eng::Director::getInstance().setTickStartHook([] {
        if (ReplayPlayer* player = ReplayPlayer::active()) player->tick();
    });
    return p;
}

ReplayPlayer* ReplayPlayer::active() {
    return playerInstance().get();
}

void ReplayPlayer::stop() {
    if (!playerInstance()) return;
    // The player's hooks are removed before the recorder's are installed again; the other way
    // round, the recorder's tick hook would be cleared straight away.
    if (matchclock::installed() == playerInstance().get()) matchclock::install(nullptr);
    eng::Director::getInstance().setTickStartHook(nullptr);
    playerInstance().reset();
    if (FightRecorder* recorder = FightRecorder::active()) recorder->installHooks();
}

// Keeps the first difference, the one nearest to the cause. Playback goes on regardless; callers
// learn of it through mismatch().
void ReplayPlayer::fail(const std::string& why) {
    if (mismatch_.empty()) mismatch_ = why;
}

// Null before the first beginFight(), when fight_ is -1, and after more fights have opened than
// the replay holds.
ReplayFight* ReplayPlayer::current() {
    if (fight_ < 0 || fight_ >= static_cast<int>(replay_.fights.size())) return nullptr;
    return &replay_.fights[static_cast<std::size_t>(fight_)];
}

// Moves on to the next recorded fight, resetting its positions, and compares the state it opens
// with. Differences are noted without stopping playback.
void ReplayPlayer::beginFight(const GameManager& g, const void* owner) {
    owner_ = owner;
    // The previous fight's length can be checked only now, once the next one opens. It must come
    // before ticks_ is reset.
    if (const ReplayFight* previous = current(); previous && ticks_ != previous->ticks)
        fail("fight " + std::to_string(fight_ + 1) + " ran " + std::to_string(ticks_) + " ticks, recorded " +
             std::to_string(previous->ticks));
    ++fight_;
    ticks_ = 0;
    clockAt_ = seedAt_ = screenSeedAt_ = inputAt_ = eventAt_ = 0;
    const ReplayFight* f = current();
    ReplayFight seen;
    seen.mode = g.gameMode;
    seen.stage = g.stageNum;
    seen.player = g.playerChara;
    seen.enemy = g.enemyChara;
    seen.southpaw = g.southpaw;
    seen.runAfter = runResultValues(g);
    // Added even when no recorded fight matches, so stepped() has an entry of its own and does not
    // overwrite the previous fight's result.
    computed_.push_back(seen);
    if (!f) {
        fail("the replay opened more fights than it holds");
        return;
    }
    if (f->mode != g.gameMode || f->stage != g.stageNum || f->player != g.playerChara ||
        f->enemy != g.enemyChara)
        fail("fight " + std::to_string(fight_ + 1) + " opened with other settings than recorded");
    else if (runFieldValues(g) != f->runBefore)
        fail("fight " + std::to_string(fight_ + 1) + " began with another run record than recorded");
}

// Mirrors FightRecorder::stepped, so that computed results can be set beside the recorded ones,
// field by field.
void ReplayPlayer::stepped(const void* owner, const FightMatch& match, const GameManager& g) {
    if (computed_.empty() || owner != owner_) return;
    ReplayFight& c = computed_.back();
    c.outcome = match.stageOutcome;
    c.stageScore = g.thisStageScore;
    c.runAfter = runResultValues(g);
    if (match.player) character_ = match.player->name;
}

eng::WallTime ReplayPlayer::read(eng::WallTime live) {
    const ReplayFight* f = current();
    if (!f || clockAt_ >= f->clock.size()) {
        fail("the fight read the clock more often than recorded");
        // When a fight's readings have run out, the last one is repeated and time stands still for
        // the match; with no recorded fight the live clock is used.
        return current() ? reading_ : live;
    }
    const std::int64_t v = f->clock[clockAt_];
    // Undoes FightRecorder::read: 100000000 gives 100.000000 s, and 16000 added to that gives
    // 100.016000 s.
    reading_ = clockAt_ == 0 ? wallTime(v) : wallTime(micros(reading_) + v);
    ++clockAt_;
    return reading_;
}

long ReplayPlayer::seed(long value) {
    const ReplayFight* f = current();
    if (!f || seedAt_ >= f->seeds.size()) {
        fail("the fight seeded the random generator more often than recorded");
        return value;
    }
    // The recorded seed is returned even when it differs, so the match keeps following the
    // recording while the difference is reported.
    const long recorded = f->seeds[seedAt_++];
    if (recorded != value) fail("a seed differs from the recorded one");
    return recorded;
}

long ReplayPlayer::screenSeed(long live) {
    const ReplayFight* f = current();
    // Files before version 3 never kept these: the screen draws from the clock as it would.
    if (!f || replay_.formatVersion < 3) return live;
    // Unlike seed(), this does not compare the live value with the recorded one; running out of
    // entries is the only mismatch noted.
    if (screenSeedAt_ >= f->screenSeeds.size()) {
        fail("a screen seeded the random generator more often than recorded");
        return live;
    }
    return f->screenSeeds[screenSeedAt_++];
}

void ReplayPlayer::tick() {
    if (finished_) return;
    // Inputs that came before this tick, for the fight that is current; an input may open the
    // next fight, whose own early inputs then follow.
    for (;;) {
        const ReplayFight* f = current();
        if (!f) break;
        // A delivered input may lead to beginFight(), which changes fight_ and resets the
        // positions and ticks_. Both inner loops then stop, and the outer one starts again with
        // the new fight.
        const int before = fight_;
        while (fight_ == before && inputAt_ < f->inputs.size() && f->inputs[inputAt_].tick == ticks_) {
            // The entry is copied and the position advanced before delivery. Advancing afterwards
            // would skip the first input of a fight opened by the callback, since beginFight() has
            // set the position to 0.
            const ReplayInput in = f->inputs[inputAt_++];
            if (deliver) deliver(in);
        }
        // A parsed file fills either inputs or events, depending on its version, so one of the two
        // loops has nothing to do.
        while (fight_ == before && eventAt_ < f->events.size() && f->events[eventAt_].tick == ticks_) {
            const ReplayEvent e = f->events[eventAt_++];
            if (deliverEvent) deliverEvent(e);
        }
        if (fight_ == before) break;
    }
    // Fetched again because a delivery may have opened another fight, possibly one beyond the
    // recorded ones.
    const ReplayFight* f = current();
    if (!f) return;
    // Counted after the deliveries, which need the number of ticks completed before this one.
    ++ticks_;
    // Only the last fight ends the replay here; earlier ones end when the next begins. With 600
    // recorded ticks the 600th call finishes, before that tick's own work is done.
    if (fight_ + 1 == static_cast<int>(replay_.fights.size()) && ticks_ >= f->ticks) {
        // Set before the callback, so finished() is already true inside it and a further tick()
        // does nothing.
        finished_ = true;
        if (onFinished) onFinished();
    }
}
