// Recording and playing back fights. A recording keeps what a fight needs to be played again
// exactly: the fight's settings, the run's fields when it began, the character files' content
// hashes, every match clock reading (as changes), every seed, and the player's touches and keys
// as they reached the fight controls with the tick they came before. A replay hands the same
// readings, seeds and input back at the same ticks, so the fight scene steps the same match.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MatchClock.h"
#include "eng/Types.h"

class GameManager;
class FightMatch;

// One input that reached the fight controls.
struct ReplayInput {
    // A key's (a controller button's) code is held in x.
    enum Kind {
        TouchBegan = 0,
        TouchMoved = 1,
        TouchEnded = 2,
        KeyPressed = 3,
        KeyReleased = 4,
        Background = 5,
        PadPressed = 6,
        PadReleased = 7,
        kLastKind = PadReleased
    };
    std::int64_t tick = 0;  // ticks of this fight run before the input came
    int kind = TouchBegan;
    float x = 0, y = 0;  // design units (touches), the key code (keys)
    bool operator==(const ReplayInput&) const = default;
};

// One thing that reached the match, as format version 4 records it (before it, ReplayInput): what
// the gesture recogniser was given and each command the controls gave, in the order they came.
// None of it depends on where the screen's buttons stand.
struct ReplayEvent {
    enum Kind {
        GesturePress = 0,    // x, y: the press; value: microseconds before the clock reading it came with
        GestureMove = 1,     // x, y: the pointer, while a gesture is tracked
        GestureRelease = 2,  // the lift, while a gesture is tracked
        HoldCheck = 3,       // the controls' hold check; value as for a press
        Command = 4,         // value: FightCommand's type; x: its code
        Menu = 5,            // value: the menu command (MenuCommand)
        Background = 6,      // the game went to the background
        kLastKind = Background
    };
    std::int64_t tick = 0;  // ticks of this fight run before the event came
    int kind = GesturePress;
    std::int64_t value = 0;
    float x = 0, y = 0;
    bool operator==(const ReplayEvent&) const = default;
};

// One fight scene: a stage attempt and its retries in place.
struct ReplayFight {
    int mode = 2, stage = 1, player = 1, enemy = 1, southpaw = 0;
    std::string playerFile, enemyFile;
    std::string playerHash, enemyHash;  // SHA-256 of the character files' bytes, in hex
    std::vector<int> runBefore;         // the run record's fields when the fight began
    std::vector<long> seeds;
    // Seeds of the screens that came after the fight while this fight's ticks still ran (the title
    // a run was left for); files of format version 2 have none recorded.
    std::vector<long> screenSeeds;
    std::vector<std::int64_t> clock;  // microseconds: the first reading, then each change
    std::vector<ReplayInput> inputs;  // files before version 4
    std::vector<ReplayEvent> events;  // from version 4
    std::int64_t ticks = 0;           // ticks the fight ran
    // What it ended with: the stage outcome, the last stage score and the run's score and counters.
    int outcome = 0;
    int stageScore = 0;
    std::vector<int> runAfter;
    bool operator==(const ReplayFight&) const = default;
};

struct Replay {
    // The file layout's version written; files from kOldestFormatVersion on are read, others are
    // refused. Version 3 added the screens' seeds, version 4 the events in place of the inputs.
    static constexpr int kFormatVersion = 4;
    static constexpr int kOldestFormatVersion = 2;
    // The version the replay was read from (kFormatVersion for one recorded now).
    int formatVersion = kFormatVersion;
    std::string gameVersion;
    // Who fought: the registered user id of the player (never the secret id; empty when the
    // player has none) and the player's character name as a score submission sends it (code01).
    std::string userId;
    std::string character;
    std::vector<ReplayFight> fights;

    // The replay as text (one keyword line per part) and back; parse refuses anything else with a
    // reason.
    std::string serialize() const;
    static std::optional<Replay> parse(const std::string& text, std::string& error);
    // Why a file of `version` is refused.
    static std::string formatRefusal(int version);
    bool operator==(const Replay&) const = default;
};

// The values of the run record's fields of `g`, in the table's order, and putting them back.
std::vector<int> runFieldValues(const GameManager& g);
void setRunFieldValues(GameManager& g, const std::vector<int>& values);
// The run's score and counters only (what a finished fight claims).
std::vector<int> runResultValues(const GameManager& g);
// The run's score and counters out of a list of every field's value (a fight's runBefore).
std::vector<int> runResultValues(const std::vector<int>& fieldValues);

// Sets the shared state for the replay's first fight (mode, stage, characters, southpaw and the run
// record's fields it began with), before its fight scene opens.
void prepareFirstFight(GameManager& g, const Replay& replay);

// Records this program run's fights.
class FightRecorder : public matchclock::Source {
  public:
    // Starts recording (installs the clock hook and the tick counter). One recorder at a time.
    static FightRecorder& start();
    static FightRecorder* active();
    static void stop();
    // Puts the recorder's clock hook and tick counter back (after a replay has played).
    void installHooks();

    // A fight scene (`owner`) begins, before its fighters are loaded. The fight before it, when
    // still open, ends first. A practice fight is not recorded: the training lab changes the match
    // (freezes it, refills the fighters, steers the opponent) in ways a replay could not follow, so
    // nothing is noted until the next fight that is not practice begins.
    void beginFight(const GameManager& g, const void* owner);
    // The open fight has ended (its scene is being left, or the program ends): with saving on, it
    // is kept among the saved replays. Once per fight; nothing when no fight is open.
    void endFight();
    // The single-player run in progress has finished (its score is about to be sent): with saving
    // on, its fights in order, retries and all, are saved as one replay. The file's path, or ""
    // when nothing was saved. The run's fights are then forgotten.
    std::string finishRun();
    // The path of the last run saved by finishRun ("" when none).
    const std::string& lastRunFile() const { return lastRunFile_; }
    // Why the last fight or run could not be saved ("" when the last save succeeded).
    const std::string& lastSaveFailure() const { return lastSaveFailure_; }
    // Whether ended fights and finished runs are written to the saved replays (off: only kept
    // in memory, for --record). The folder is the one of the settings store in use now: a fight
    // still open when the program ends is saved there after the host has closed its store.
    void setSaving(bool on);
    // After each match step of `owner`: what the fight stands at.
    void stepped(const void* owner, const FightMatch& match, const GameManager& g);
    // What reached the match: an event of the open fight. A press's and a hold check's time is kept
    // as its distance from the last clock reading (the reading it came with).
    void event(ReplayEvent e);
    void gesture(int kind, const eng::Vec2& at, eng::WallTime time);
    // The recording so far, the fight in progress included.
    const Replay& replay() const { return replay_; }

    eng::WallTime read(eng::WallTime live) override;
    long seed(long value) override;
    long screenSeed(long live) override;
    void tick();

  private:
    // The replay's identity with the given fights.
    Replay withFights(std::vector<ReplayFight> fights) const;
    Replay replay_;
    std::optional<eng::WallTime> lastReading_;
    const void* owner_ = nullptr;
    bool open_ = false;
    // Off from a practice fight's start until the next recorded fight: ticks, readings, seeds and
    // input then belong to no recorded fight.
    bool noting_ = true;
    bool saving_ = false;
    std::string folder_;
    // The fights of the single-player run in progress (places in replay_.fights), in order.
    std::vector<std::size_t> runFights_;
    std::string lastRunFile_;
    std::string lastSaveFailure_;
};

// Plays a replay back into the fight scenes it opens.
class ReplayPlayer : public matchclock::Source {
  public:
    // Installs the clock hook and the input feed; the caller opens the first fight.
    static ReplayPlayer& start(Replay replay);
    static ReplayPlayer* active();
    // Stops playing; a recorder that was recording gets its hooks back.
    static void stop();

    const Replay& replay() const { return replay_; }
    // A fight scene (`owner`) begins: the next recorded fight is played into it.
    void beginFight(const GameManager& g, const void* owner);
    void stepped(const void* owner, const FightMatch& match, const GameManager& g);
    // The replay did not go as recorded (empty: it did), and whether every fight was played.
    const std::string& mismatch() const { return mismatch_; }
    bool finished() const { return finished_; }
    // What the replay computed, per fight, in the recorded fights' form.
    const std::vector<ReplayFight>& computed() const { return computed_; }
    // The name of the character the player's side fought with, as the replayed fights loaded it.
    const std::string& character() const { return character_; }

    eng::WallTime read(eng::WallTime live) override;
    long seed(long value) override;
    long screenSeed(long live) override;
    void tick();

    // Hands a recorded input (files before version 4) or event to the running fight scene.
    std::function<void(const ReplayInput&)> deliver;
    std::function<void(const ReplayEvent&)> deliverEvent;
    // The last fight has run all its recorded ticks (called at the start of its last tick).
    std::function<void()> onFinished;

  private:
    void fail(const std::string& why);
    ReplayFight* current();
    Replay replay_;
    std::vector<ReplayFight> computed_;
    std::string character_;
    int fight_ = -1;
    std::int64_t ticks_ = 0;
    std::size_t clockAt_ = 0, seedAt_ = 0, screenSeedAt_ = 0, inputAt_ = 0, eventAt_ = 0;
    eng::WallTime reading_;
    std::string mismatch_;
    bool finished_ = false;
    const void* owner_ = nullptr;
};
