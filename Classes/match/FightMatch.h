// One stage of a fight without a scene: the two fighters, the ring, the phases with their step
// counts, the fixed order of a match step, the queue time-out and the knock-out, time-out and
// overheat decisions, with the stage flags, run counters and outcome they set in the shared game
// state. The fight scene, the trace, the balance tool, the benchmarks and the tests all step this.
//
// The match reads nothing process-wide: everything it reads comes with its MatchContext (the run
// state it writes, its clock source, where sounds go, an observer) or is its own (the ring given to
// begin(), the random generator). Two matches with contexts of their own run side by side, on two
// threads if need be. MatchContext::forPlay gives the game's services (the hooked wall clock,
// the engine's audio, the open fight trace) for a match the scenes show.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FightCommand.h"
#include "FightScoring.h"
#include "Fighter.h"
#include "GameStates.h"
#include "MatchClock.h"
#include "eng/Random.h"

class GameManager;

// The ring as the ring picture's size gives it: the fighters may use its whole width, stand on a
// ground a third of its height up, and start 200 either side of its centre.
struct RingLimits {
    float width = 0;
    float height = 0;
    float left() const { return 0.0f; }
    float right() const { return width; }
    float centerX() const { return width / 2; }
    float groundY() const { return height / 3; }
};

// Which fighter an event concerns.
inline constexpr int kPlayerSide = 0;
inline constexpr int kOpponentSide = 1;

// One thing a match step did that the screen (or a tool) may want to show, in the order it happened.
struct MatchEvent {
    enum class Type {
        PhaseChanged,         // phase: the new fightPhase
        Message,              // text, fade, hold: the message board's text and its fade in, hold, fade out
        OverHeat,             // side: a motion was refused for lack of stamina
        OpponentSwitchedSet,  // the computer toggled its control set
        FightersMoved,        // both fighters have moved: their pictures follow
        Hit,                  // side: the attacker; kind (0 hit, 1 counter, 2 guarded), impact, damageType
        Counter,              // side: the attacker's counter hit landed
        Guard,                // side: the attacker's blow was guarded
        HeadShot,             // side: the attacker's blow landed on the head
        KnockOut,             // side: the winner; impact: the winner's motion's impact (0: none)
        TimeOut,              // side: the winner on decision
        ControlsTimedOut,     // side: whose queue waited too long; both queues and gestures are reset
    };
    Type type = Type::Message;
    int side = kPlayerSide;
    int phase = 0;
    int kind = -1;
    int impact = 0;
    int damageType = 0;
    std::string text;
    float fade = 0;
    float hold = 0;

    // A landed blow (hit or counter, not guarded).
    bool landed() const { return kind == 0 || kind == 1; }
};

// What the player (or whoever stands in for it) does in a step besides queueing codes.
struct MatchInput {
    bool paused = false;     // a menu is open: the clock, the fight and the motions stand still
    bool guardHeld = false;  // the Guard button is held
    // The opponent keeps its guard up as the player's Guard button does (the training lab's
    // "always guarding" opponent, or the second person's Guard in versus).
    bool opponentGuardHeld = false;
};

// What one step did.
struct MatchStepResult {
    std::vector<MatchEvent> events;
    // The clock was counted in this step (fight phase, not paused), and the text it shows.
    bool clockCounted = false;
    std::string clockText;
};

class FightMatch;

// Sees the match as it runs: every seeding of its generator and every step, after the step.
class MatchObserver {
  public:
    virtual ~MatchObserver() = default;
    virtual void seeded(long value) { (void)value; }
    virtual void stepped(const FightMatch& match, const MatchStepResult& result) {
        (void)match;
        (void)result;
    }
};

// Everything a match reads that is not its own. The pointers must outlive the match; only `game`
// and `clock` are required.
struct MatchContext {
    // The shared run state the match writes and the scenes read: the mode, the clock's fields, the
    // stage flags, the win score and the run's score and counters. In play the game's shared state;
    // a match run apart (a test, a tool's thread) gives one of its own (GameManager::createDetached).
    GameManager* game = nullptr;
    // Where the match reads its clock and its seeds.
    MatchClockSource* clock = nullptr;
    // Where the fighters' sounds go (nullptr: silent).
    EffectSink* effects = nullptr;
    // The generator the rules draw from; nullptr: the match's own, which save() keeps with the rest.
    // (A test that scripts the draws gives its own; the match then cannot save its state.)
    eng::Random* random = nullptr;
    // Sees seeds and steps (nullptr: none).
    MatchObserver* observer = nullptr;

    // The game's services for a match the scenes show: the wall clock through the recording hook
    // (HookedClockSource), the engine's audio, and an observer that writes the open fight trace.
    static MatchContext forPlay(GameManager& game);
};

class FightMatch {
  public:
    // Step counts of the phases: a phase ends in the step in which phaseFrames, after being
    // raised, reaches its count.
    static constexpr int kOpeningWaitSteps = 180;
    static constexpr int kGetSetSteps = 120;
    static constexpr int kReadySteps = 60;
    static constexpr int kGoSteps = 30;
    static constexpr int kEndOfStageSteps = 180;

    // A match on the game's services in play: MatchContext::forPlay(game).
    explicit FightMatch(GameManager& game);
    // A match on the given context (see MatchContext).
    explicit FightMatch(const MatchContext& context);
    FightMatch(const FightMatch&) = delete;
    FightMatch& operator=(const FightMatch&) = delete;

    // Loads both fighters from their character files and puts them in their starting state; each
    // new fighter seeds the generator from the clock. False, with the reason in `error`, when a file
    // is refused.
    bool loadFighters(const char* playerFile, const char* opponentFile, std::string& error);
    // The first attempt of a stage, with both fighters in place (loaded here, or set into `player`
    // and `opponent` by the caller): the ring's limits into the shared state and the fighters'
    // context, the fighters at their starting places, phase 0, no outcome, control queues empty,
    // the clock reset and the random generator seeded from the clock's seconds.
    void begin(const RingLimits& ring);
    // A retry of the stage: both fighters back to full strength at their starting places, and the
    // lead-in from its end (the next step shows "Get set"); the generator is seeded again.
    void retry();
    // Seeds the match's generator (the observer sees it): tools and tests that fix the draws call
    // it after begin().
    void seedRandom(long value);
    // The generator the rules draw from (the context's, or the match's own).
    eng::Random& random() const { return *random_; }
    const MatchContext& context() const { return context_; }
    // Both fighters back to full strength at their starting places, their control state cleared;
    // the phase and the clock go on (a retry does this and restarts the lead-in).
    void restartFighters();

    // Skips the lead-in: the fight phase starts now, and so does the clock. For tools and tests
    // that want the fight alone.
    void startFight();

    // One match step. Needs both fighters (loadFighters, or set before begin()).
    MatchStepResult step(const MatchInput& input);
    // The same into `out` (cleared first), reusing its storage: a caller that steps every tick
    // keeps one result and allocates nothing once it has grown.
    void step(const MatchInput& input, MatchStepResult& out);

    // --- The match as a value (FightMatch_State.cpp). The state is everything a step reads and
    // changes: both fighters' state (places, motion and frame entry, hp and stamina with their
    // ceilings, knock-back and speed, control set, queues and their waits, tap and flick chains,
    // script line), the phase and its steps, the outcome, the last attack results, the ring, the
    // generator's state (the match's own; a generator given in the context is the giver's), the
    // counters before a win and the stage score, and the run state in the context's GameManager
    // that the match reads and writes (mode, ring sides, the clock's fields, the stage flags, the
    // win score and the run's score and counters). Not in it: the fighters' records (character
    // data, which a step only reads), the context, the settings steering the sides
    // (playerSteeredByCpu, cpuInPractice, opponentByPlayer), a step's input (MatchInput: what the
    // driver keeps, such as the Guard's hold) and the clock source's own reading: a driver that
    // sets the match back sets its clock back with it (StepClockSource::setSteps).
    //
    // A rollback keeps a ring of buffers, each reserved to kStateReserve bytes, saves into one per
    // step (nothing is allocated), loads one and steps again with the same input and clock
    // readings: the steps then go exactly as they went.
    static constexpr std::size_t kStateReserve = 1024;
    // Writes the state into `into` (replacing what it held, reusing its storage). Empty when the
    // match has no fighters or draws from a generator given in its context.
    void save(std::vector<std::uint8_t>& into) const;
    // Puts back a state saved from a match with the same characters on the same sides. False,
    // with the match unchanged, when the bytes are not such a state (damaged, of another layout,
    // of other characters).
    bool load(const std::vector<std::uint8_t>& from);
    // A 64-bit checksum of the state (checksumOf its saved bytes): equal states give equal
    // checksums on every machine, and states that differ in any one field differ in it.
    std::uint64_t checksum() const;
    static std::uint64_t checksumOf(const std::vector<std::uint8_t>& state);

    // --- Commands, given between steps.
    // A side's controls' command: a gesture's code goes through the chain rule (at the match time
    // now) into the side's control queue; the Guard's hold is read with each step (MatchInput).
    // Returns the code queued, or kNoCode.
    int carryOut(int side, const FightCommand& command);
    // A code into the player's control queue as it is, past the chains (the frame-data tools).
    void queueCode(int code);
    // Toggles the player's control set, starts its stance and clears both control queues.
    void switchControlSet();
    // The Guard button let go: the player goes back to its stance.
    void releaseGuard();
    // Both fighters' control queues and control variables back to their start.
    void resetControls();

    // --- State, read and written by the scene and the tests.
    std::unique_ptr<Fighter> player;
    std::unique_ptr<Fighter> opponent;
    RingLimits ring;
    int fightPhase = FightPhase::kOpeningWait;
    int phaseFrames = 0;
    int stageOutcome = StageOutcome::kUndecided;
    // The player's fighter is steered by the computer's rules as well (its own scripts against the
    // opponent) instead of by its control queue: for soak tests and benchmarks.
    bool playerSteeredByCpu = false;
    // In practice the opponent takes the computer's turn as in a free fight (by the rules it stands
    // still there): the training lab's choice.
    bool cpuInPractice = false;
    // Versus: the opponent is steered by a second person's commands (carryOut with kOpponentSide,
    // its Guard in MatchInput::opponentGuardHeld) instead of the computer's turn.
    bool opponentByPlayer = false;
    // The last step's attack results (player on opponent, opponent on player); -1 when none.
    int lastPlayerAttack = -1;
    int lastOpponentAttack = -1;
    // The run counters as they stood before this attempt was won; set from the step in which the
    // win is called until the match ends. Leaving while the win is still being announced stores
    // these, because the stored stage is then fought again.
    std::optional<RunCounters> countersBeforeWin;
    // The stage's score and result text, computed when a won stage's result is due (phase 7); the
    // score is then also in thisStageScore and added to scoreSum.
    std::optional<StageScore> stageScore;

    GameManager& game() const { return game_; }

  private:
    // Gives both fighters the match's context with the ring of `ring`.
    void attachFighters();
    void seedFromClock();
    // The match time now on the context's clock (GameManager::matchTimeAt).
    double matchTimeNow() const;
    void placeFighters();
    // The one list of the state's fields, for save, load and its check (FightMatch_State.cpp).
    template <typename Match, typename Io>
    static bool transfer(Match& match, Io& io);
    void serveCommands(const MatchInput& input, MatchStepResult& out);
    void runPhaseWork(bool paused, MatchStepResult& out);
    void runFightStep(bool clockAtZero, double matchTime, MatchStepResult& out);
    void countClock(MatchStepResult& out, bool& clockAtZero, double& matchTime);
    void knockOutByPlayer(int result, MatchStepResult& out);
    void knockOutByOpponent(MatchStepResult& out);
    void changePhase(int phase, MatchStepResult& out);
    void finishStage(MatchStepResult& out);
    static void message(MatchStepResult& out, const std::string& text, float fade, float hold);

    MatchContext context_;
    GameManager& game_;
    eng::Lcg48 ownRandom_;
    eng::Random* random_;
    FighterContext fighterContext_;
    // Where checksum() saves the state to hash it (reused, so a checksum allocates nothing once
    // grown; not for two threads checksumming one match at once).
    mutable std::vector<std::uint8_t> scratch_;
    // The clock text as last formatted: it is formatted again only when the count shown changes.
    ClockCount shownCount_{-1, -1, -1};
    std::string shownText_;
};
