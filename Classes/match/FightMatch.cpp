// The match step: clock, commands, phase work, the fight step (regeneration, movement, attacks,
// first hits, knock-outs, time-out), the fighters' motions and the queue time-out, in that order.
#include "FightMatch.h"

#include <cassert>

#include "GameManager.h"
#include "GestureRecogniser.h"

namespace {

// Called from the constructor's initialiser list, so the context is checked before game_ is bound
// as a reference. The clock is checked here too because later methods use context_.clock without
// testing it.
GameManager& requireGame(const MatchContext& context) {
    assert(context.game != nullptr && context.clock != nullptr &&
           "FightMatch: the context needs a run state (game) and a clock source (clock); "
           "MatchContext::forPlay(game) gives the game's");
    return *context.game;
}

// Digits of a non-negative value, zero-padded to `width`.
void appendPadded(std::string& out, int value, std::size_t width) {
    // Twelve places hold the ten digits of the largest 32-bit unsigned value as well as the widths
    // of 2 and 3 used below. Digits are collected from the last to the first, padded, then written
    // in reverse: 7 with width 3 is stored as 7, 0, 0 and comes out as "007".
    char digits[12];
    std::size_t n = 0;
    unsigned v = static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n < width) digits[n++] = '0';
    while (n > 0) out += digits[--n];
}

// The clock board's text, as GameManager::clockTexts spells the parts: "MM:SS.mmm".
std::string clockText(const ClockCount& c) {
    std::string text;
    text.reserve(15);
    // Each part is clamped to zero first, since appendPadded() turns its value into an unsigned
    // one and a negative part would print as a huge number.
    appendPadded(text, c.minutes > 0 ? c.minutes : 0, 2);
    text += ':';
    appendPadded(text, c.seconds > 0 ? c.seconds : 0, 2);
    text += '.';
    appendPadded(text, c.millis >= 0 ? c.millis : 0, 3);
    return text;
}

// The motions from which a held Guard may take over. The range includes the guard motions
// themselves, 103 and 203, so a Guard that stays held is asked for again on each step served; a
// fighter in a motion outside these ranges is left to it.
bool isIdleOrGuardReaction(int act) {
    return act == 10 || (act >= 100 && act <= 103) || (act >= 200 && act <= 203);
}

// Damage types that hit the head: head-shot labels and counts.
bool isHeadType(int type) {
    return type == 1 || type == 2 || type == 3 || type == 7;
}

// An attack result: kind x 100 + impact x 10 + damage type, or -1 when nothing was resolved.
struct AttackResult {
    int kind = -1;  // 0 hit, 1 counter hit, 2 guarded; -1 nothing resolved
    int impact = 0;
    int type = 0;
    explicit AttackResult(int r) {
        // 127 gives kind 1, impact 2 and type 7: a counter hit to the head. 0 is a real result, a
        // plain hit of type 0; only negative values leave the kind at -1.
        if (r >= 0) {
            kind = r / 100;
            impact = (r % 100) / 10;
            type = r % 10;
        }
    }
    bool resolved() const { return kind >= 0; }
    bool landed() const { return kind >= 0 && kind != 2; }
};

MatchEvent event(MatchEvent::Type type, int side = kPlayerSide) {
    MatchEvent e;
    e.type = type;
    e.side = side;
    return e;
}

// The events one resolved attack gives, in the order the screen shows them.
void attackEvents(int side, const AttackResult& r, MatchStepResult& out) {
    // The Hit event comes first whatever the kind, so a guarded blow gives Hit and then Guard. A
    // result of 203 gives no HeadShot although type 3 is a head type, because a guarded blow has
    // not landed.
    MatchEvent hit = event(MatchEvent::Type::Hit, side);
    hit.kind = r.kind;
    hit.impact = r.impact;
    hit.damageType = r.type;
    out.events.push_back(hit);
    if (r.kind == 2) out.events.push_back(event(MatchEvent::Type::Guard, side));
    if (r.kind == 1) out.events.push_back(event(MatchEvent::Type::Counter, side));
    if (r.landed() && isHeadType(r.type)) out.events.push_back(event(MatchEvent::Type::HeadShot, side));
}

}  // namespace

FightMatch::FightMatch(GameManager& game) : FightMatch(MatchContext::forPlay(game)) {}

// The match draws from the context's generator when there is one and otherwise from its own. The
// fighters are given the same generator through fighterContext_, so a single seed governs both
// them and the match. The ring's edges are filled in later, by attachFighters().
FightMatch::FightMatch(const MatchContext& context)
    : context_(context),
      game_(requireGame(context)),
      random_(context.random != nullptr ? context.random : &ownRandom_) {
    fighterContext_.random = random_;
    fighterContext_.effects = context.effects;
}

// Match time for the chain rule when a gesture arrives between steps; 0.0 until the clock has been
// started.
double FightMatch::matchTimeNow() const {
    // The clock is read only once it has started, as the game's clock always was.
    return game_.clockStarted() ? game_.matchTimeAt(context_.clock->now()) : 0.0;
}

void FightMatch::seedFromClock() {
    seedRandom(context_.clock->seedValue());
}

// Seeds set by the match pass through here, so the observer learns each value in the order it was
// applied.
void FightMatch::seedRandom(long value) {
    random_->seed(value);
    if (context_.observer != nullptr) context_.observer->seeded(value);
}

// The edges are copied from ring on each call. step() calls this every time, so a changed ring or
// a replaced fighter takes effect with the next step. A missing fighter is skipped.
void FightMatch::attachFighters() {
    fighterContext_.stageLeft = ring.left();
    fighterContext_.stageRight = ring.right();
    if (player) player->setContext(&fighterContext_);
    if (opponent) opponent->setContext(&fighterContext_);
}

// Replaces both fighters before either file is read. When a file is refused, error names it and
// the result is false, with the new fighters already in place but not initialised; a refused
// player file means the opponent's is not read. On success error is left untouched.
bool FightMatch::loadFighters(const char* playerFile, const char* opponentFile, std::string& error) {
    // Each new fighter seeds the generator, as the fighters of the phone game did.
    player = std::make_unique<Fighter>();
    seedFromClock();
    opponent = std::make_unique<Fighter>();
    seedFromClock();
    attachFighters();
    const CharaLoadStatus playerStatus = game_.readDataFromXml_Fighter(playerFile, player.get());
    if (!playerStatus.ok) {
        error =
            std::string("The character file ") + playerFile + " cannot be used:\n" + playerStatus.message();
        return false;
    }
    const CharaLoadStatus opponentStatus = game_.readDataFromXml_Fighter(opponentFile, opponent.get());
    if (!opponentStatus.ok) {
        error = std::string("The character file ") + opponentFile + " cannot be used:\n" +
                opponentStatus.message();
        return false;
    }
    // 1 is the player's side and 2 the opponent's; restartFighters() passes the same numbers.
    player->initialize(1);
    opponent->initialize(2);
    return true;
}

void FightMatch::placeFighters() {
    assert(player && opponent &&
           "FightMatch: no fighters to place: call loadFighters() (or set player and opponent) before "
           "begin(), retry() or restartFighters()");
    // The fighters start 400 apart around the middle: with a centre of 400 they stand at 200 and
    // 600.
    player->posX = ring.centerX() - 200;
    opponent->posX = ring.centerX() + 200;
    player->posY = ring.groundY();
    opponent->posY = ring.groundY();
}

// Prepares a stage with fighters that are already loaded. The limits are stored first because
// attachFighters() and placeFighters() read them. Hp and stamina are not refilled here, unlike in
// restartFighters().
void FightMatch::begin(const RingLimits& limits) {
    ring = limits;
    game_.initTimeAttack();
    game_.stageLeft = ring.left();
    game_.stageRight = ring.right();
    attachFighters();
    placeFighters();
    fightPhase = FightPhase::kOpeningWait;
    phaseFrames = 0;
    stageOutcome = StageOutcome::kUndecided;
    resetControls();
    countersBeforeWin.reset();
    stageScore.reset();
    seedFromClock();
}

// Starts the same stage again in the ring given to begin(), with both fighters refilled and the
// earlier outcome and score cleared.
void FightMatch::retry() {
    game_.initTimeAttack();
    restartFighters();
    fightPhase = FightPhase::kOpeningWait;
    stageOutcome = StageOutcome::kUndecided;
    countersBeforeWin.reset();
    stageScore.reset();
    // The opening wait counts as already served: the next step raises the count past the limit and
    // goes straight to "Get set".
    phaseFrames = kOpeningWaitSteps;
    seedFromClock();
}

void FightMatch::restartFighters() {
    assert(player && opponent &&
           "FightMatch: no fighters to restart: call loadFighters() (or set player and opponent) and "
           "begin() first");
    attachFighters();
    resetControls();
    player->initialize(1);
    opponent->initialize(2);
    for (Fighter* f : {player.get(), opponent.get()}) {
        f->posY = ring.groundY();
        // The ceilings return to the maximum along with the current values. knockOutByPlayer()
        // later judges the win by the opponent's hpLimit, so a lowered ceiling must not carry over
        // into the new attempt.
        f->hp = f->hpLimit = f->hpMax;
        f->stamina = f->staminaLimit = f->stmnMax;
    }
    placeFighters();
}

// Enters the fight without the opening calls. It sets the phase directly, so no PhaseChanged event
// is given, unlike the way through kGo in runPhaseWork().
void FightMatch::startFight() {
    phaseFrames = 0;
    fightPhase = FightPhase::kFight;
    game_.startTimeAttack(context_.clock->now());
}

// Puts the code in the player's queue as it is, without the chain rule that carryOut() applies to
// a gesture.
void FightMatch::queueCode(int code) {
    player->insertControlSeaquence(code);
}

// Returns the code that was queued, which the chain rule may have changed from the one in the
// command, or kNoCode when the command queued nothing.
int FightMatch::carryOut(int side, const FightCommand& command) {
    Fighter& f = side == kOpponentSide ? *opponent : *player;
    switch (command.type) {
        case FightCommand::Type::Gesture: {
            if (command.code == ControlCode::kNoCode) return ControlCode::kNoCode;
            const int code = GestureChains::apply(f, command.code, matchTimeNow());
            f.insertControlSeaquence(code);
            return code;
        }
        case FightCommand::Type::ReleaseGuard:
            // The stance is motion 100 for set 0 and 200 for set 1.
            f.changeMotion(100 * (f.ctrlSet + 1), false);
            break;
        case FightCommand::Type::SwitchSet:
            // The set changes before the stance is chosen, so the fighter takes the new set's
            // stance. resetControls() then empties the queues of both fighters, not just of the
            // side that switched.
            f.ctrlSet = f.ctrlSet == 0 ? 1 : 0;
            f.changeMotion(100 * (f.ctrlSet + 1), false);
            resetControls();
            break;
        // Holding the Guard changes nothing here: serveCommands() reads the held state from
        // MatchInput on each step.
        case FightCommand::Type::HoldGuard:
        case FightCommand::Type::None:
            break;
    }
    return ControlCode::kNoCode;
}

void FightMatch::switchControlSet() {
    carryOut(kPlayerSide, FightCommand::of(FightCommand::Type::SwitchSet));
}

void FightMatch::releaseGuard() {
    carryOut(kPlayerSide, FightCommand::of(FightCommand::Type::ReleaseGuard));
}

void FightMatch::resetControls() {
    for (Fighter* f : {player.get(), opponent.get()}) {
        if (!f) continue;
        f->resetControlSeaquence();
        f->initControlVariable();
    }
}

void FightMatch::message(MatchStepResult& out, const std::string& text, float fade, float hold) {
    MatchEvent e = event(MatchEvent::Type::Message);
    e.text = text;
    e.fade = fade;
    e.hold = hold;
    out.events.push_back(e);
}

// The frame count restarts at zero, so each phase entered this way is timed from its own start.
// The event goes in at the point of the call: the opening calls announce the phase before their
// message, a knock-out or time-out after it.
void FightMatch::changePhase(int phase, MatchStepResult& out) {
    phaseFrames = 0;
    fightPhase = phase;
    MatchEvent e = event(MatchEvent::Type::PhaseChanged);
    e.phase = phase;
    out.events.push_back(e);
}

// A convenience form that returns a new result; the other overload clears and refills the
// caller's, so its storage can be reused from step to step.
MatchStepResult FightMatch::step(const MatchInput& input) {
    MatchStepResult out;
    step(input, out);
    return out;
}

void FightMatch::countClock(MatchStepResult& out, bool& clockAtZero, double& matchTime) {
    // One reading serves the count and the match time (a recording source may take it twice).
    const StepReadings readings = context_.clock->readStep(game_.clockStarted());
    const ClockCount count = game_.countTimeAttack(readings.count);
    matchTime = game_.matchTimeAt(readings.matchTime);
    out.clockCounted = true;
    // The text is rebuilt only when the count differs from the one last shown; otherwise the kept
    // text is handed out again. The caller receives the text on every counted step either way.
    if (!(count == shownCount_)) {
        shownCount_ = count;
        shownText_ = clockText(count);
    }
    out.clockText = shownText_;
    clockAtZero = count.atZero();
}

void FightMatch::step(const MatchInput& input, MatchStepResult& out) {
    assert(player && opponent &&
           "FightMatch::step: the match has no fighters: call loadFighters() (or set player and "
           "opponent) and begin() first");
    out.events.clear();
    out.clockCounted = false;
    out.clockText.clear();
    // The fighters may have been replaced through the public fields since begin().
    attachFighters();
    const bool paused = input.paused;
    lastPlayerAttack = lastOpponentAttack = -1;

    double matchTime = 0.0;
    bool clockAtZero = false;
    if (!paused && fightPhase == FightPhase::kFight) countClock(out, clockAtZero, matchTime);
    // Commands are served after the clock and before the fight step, so a blow started here
    // already takes part in this step. A pause does not hold this back; it stops the clock, the
    // fight step and the motions.
    if (fightPhase == FightPhase::kFight) serveCommands(input, out);

    if (fightPhase == FightPhase::kFight) {
        // If this ends the stage, the phase changes inside the call and the frames of the new
        // phase are first counted on the next step.
        if (!paused) runFightStep(clockAtZero, matchTime, out);
    } else {
        runPhaseWork(paused, out);
    }

    // Motions advance in every phase unless paused, and after the fight step, so attacks are
    // judged on the motion frame reached before this advance.
    if (!paused) {
        player->updateMotion();
        opponent->updateMotion();
    }
    // The comparison relies on the numeric order of the phase constants: a phase numbered above
    // kKnockOutCalled no longer times out its controls.
    if (fightPhase <= FightPhase::kKnockOutCalled) {
        // The player's time-out is taken into a variable before the opponent's is asked, so the
        // opponent's is checked even when the player's has already run out. Either one resets both
        // sides, and a single event is given, naming the player when both ran out.
        const bool playerTimedOut = player->timeOutControlVariable();
        const bool opponentTimedOut = opponentByPlayer && opponent->timeOutControlVariable();
        if (playerTimedOut || opponentTimedOut) {
            resetControls();
            out.events.push_back(
                event(MatchEvent::Type::ControlsTimedOut, playerTimedOut ? kPlayerSide : kOpponentSide));
        }
    }
    // The observer is called last, so it sees the match and the events as the step leaves them.
    if (context_.observer != nullptr) context_.observer->stepped(*this, out);
}

void FightMatch::serveCommands(const MatchInput& input, MatchStepResult& out) {
    if (playerSteeredByCpu) {
        player->runCpuTurn(opponent.get());
    } else {
        // A false return from the queue is reported as OverHeat. The Guard is looked at only
        // afterwards, so a motion the queue has just started outside the idle and guard range is
        // not cut short by a held Guard.
        if (!player->servePlayerQueue()) out.events.push_back(event(MatchEvent::Type::OverHeat, kPlayerSide));
        if (input.guardHeld && isIdleOrGuardReaction(player->curAct)) {
            player->changeMotion(player->ctrlSet * 100 + 103, false);
        }
    }
    const int mode = game_.gameMode;
    // A second player takes precedence over the mode. Otherwise the computer acts in the single
    // and free fight modes, and in practice only with cpuInPractice; in the remaining modes the
    // opponent gets no turn.
    if (opponentByPlayer) {
        if (!opponent->servePlayerQueue())
            out.events.push_back(event(MatchEvent::Type::OverHeat, kOpponentSide));
    } else if (mode == GameMode::kSingle || mode == GameMode::kSingleContinued ||
               mode == GameMode::kFreeFight || (mode == GameMode::kPractice && cpuInPractice)) {
        const CpuTurnResult turn = opponent->runCpuTurn(player.get());
        if (turn.switchedSet)
            out.events.push_back(event(MatchEvent::Type::OpponentSwitchedSet, kOpponentSide));
        if (turn.refused) out.events.push_back(event(MatchEvent::Type::OverHeat, kOpponentSide));
    }
    // Applied whoever steers the opponent, and after its turn, so the motion chosen there decides
    // whether the Guard may take over.
    if (input.opponentGuardHeld && isIdleOrGuardReaction(opponent->curAct)) {
        opponent->changeMotion(opponent->ctrlSet * 100 + 103, false);
    }
}

void FightMatch::runPhaseWork(bool paused, MatchStepResult& out) {
    // The wait between the end of a stage and its result is stage time like the fight: while a
    // menu is open it stands still, so the result or retry board never comes up over the menu.
    if (paused && (fightPhase == FightPhase::kKnockOutCalled || fightPhase == FightPhase::kTimeOutCalled))
        return;
    switch (fightPhase) {
        case FightPhase::kOpeningWait:
            // The count is raised before it is compared, so a phase entered with a count of zero
            // lasts exactly its number of steps.
            if (++phaseFrames >= kOpeningWaitSteps) {
                changePhase(FightPhase::kGetSet, out);
                message(out, game_.gameMode == GameMode::kPractice ? "Let's training!!" : "Get set", 0.2f,
                        1.6f);
            }
            break;
        case FightPhase::kGetSet:
            if (++phaseFrames >= kGetSetSteps) {
                changePhase(FightPhase::kReady, out);
                message(out, "Ready", 0.1f, 0.8f);
            }
            break;
        case FightPhase::kReady:
            if (++phaseFrames >= kReadySteps) {
                changePhase(FightPhase::kGo, out);
                message(out, "Go!!", 0.05f, 0.4f);
            }
            break;
        case FightPhase::kGo:
            if (++phaseFrames >= kGoSteps) {
                changePhase(FightPhase::kFight, out);
                // The clock starts only on entering the fight, so the opening calls cost no match
                // time. The first count follows on the next step.
                game_.startTimeAttack(context_.clock->now());
            }
            break;
        case FightPhase::kKnockOutCalled:
        case FightPhase::kTimeOutCalled:
            if (++phaseFrames >= kEndOfStageSteps) finishStage(out);
            break;
        default:
            break;
    }
}

// The end of the wait after a knock-out or time-out: a time-out settles the win score, and a won
// stage is scored.
void FightMatch::finishStage(MatchStepResult& out) {
    const bool timeOut = fightPhase == FightPhase::kTimeOutCalled;
    const bool won = stageOutcome == StageOutcome::kPlayerWon;
    // Only a time-out sets the score here; a knock-out keeps the 80, 50, 30 or -5 it was given
    // when it was called.
    if (timeOut) game_.winScore = won ? 10 : 0;
    if (won) {
        stageScore = scoreStage(game_);
        game_.thisStageScore = stageScore->score;
        // Added once per won stage: the change to kStageOver below takes the match out of the
        // phases that lead here.
        game_.scoreSum += stageScore->score;
    }
    changePhase(FightPhase::kStageOver, out);
}

// One step of the fight proper. A time-out called near the top does not end the step: movement and
// attacks still follow, so a knock-out in the same step can replace the decision.
void FightMatch::runFightStep(bool clockAtZero, double matchTime, MatchStepResult& out) {
    GameManager& g = game_;
    // The run counters as they stood when the step began, taken just before the first change.
    std::optional<RunCounters> countersBefore;
    const auto keepCountersBefore = [&] {
        // Only the first call in a step takes the copy. When a decision and a knock-out fall in
        // one step, it therefore shows the counters before the decision was added.
        if (!countersBefore) countersBefore = captureRunCounters(g);
    };
    GestureChains::expire(*player, matchTime);
    if (opponentByPlayer) GestureChains::expire(*opponent, matchTime);

    const bool practice = g.gameMode == GameMode::kPractice;
    bool decisionCounted = false;
    // timeOutShown lets the decision be announced once only. Practice has no time-out.
    if (clockAtZero && !g.timeOutShown && !practice) {
        g.timeOutShown = true;
        const bool playerWins = player->hp >= opponent->hp;  // equal hp is a win on decision
        g.winScore = playerWins ? 10 : 0;
        message(out, playerWins ? "TimeOut, you win." : "TimeOut, you lose.", 1.0f, 2.0f);
        if (playerWins) {
            keepCountersBefore();
            g.countDecision += 1;
            decisionCounted = true;
        }
        stageOutcome = playerWins ? StageOutcome::kPlayerWon : StageOutcome::kPlayerLost;
        out.events.push_back(event(MatchEvent::Type::TimeOut, playerWins ? kPlayerSide : kOpponentSide));
        changePhase(FightPhase::kTimeOutCalled, out);
    }

    player->recover();
    opponent->recover();
    // The player moves first, so the opponent's movement is worked out against the player's new
    // position.
    player->movePosition(opponent.get());
    opponent->movePosition(player.get());
    out.events.push_back(event(MatchEvent::Type::FightersMoved));

    // Both attacks are resolved before either result is judged, so both sides can land a blow, and
    // even knock each other out, in the same step.
    const int p = player->doAttack(opponent.get());
    const int q = opponent->doAttack(player.get());
    lastPlayerAttack = p;
    lastOpponentAttack = q;
    const AttackResult pr(p);
    const AttackResult qr(q);

    // The first landed blow of the stage is kept as 1 for the player or 2 for the opponent, in
    // stageFirstC for a counter and stageFirst for a plain hit. Once either is set neither changes
    // here again. The player is checked first and so gets it when both land in one step; guarded
    // blows do not qualify.
    if (pr.landed() && g.stageFirst == 0 && g.stageFirstC == 0) {
        if (pr.kind == 1) g.stageFirstC = 1;
        if (pr.kind == 0) g.stageFirst = 1;
    }
    if (qr.resolved()) {
        if (qr.landed() && g.stageFirst == 0 && g.stageFirstC == 0) {
            if (qr.kind == 1) g.stageFirstC = 2;
            if (qr.kind == 0) g.stageFirst = 2;
        }
        g.stageDamaged += 1;  // guarded blows count too
    }
    if (pr.resolved()) attackEvents(kPlayerSide, pr, out);
    if (qr.resolved()) attackEvents(kOpponentSide, qr, out);
    if (pr.landed() && isHeadType(pr.type)) g.stageHeadShot += 1;

    if (!practice) {
        // A fighter goes down only below zero: with exactly 0 hp it fights on.
        if (pr.resolved() && opponent->hp < 0) {
            keepCountersBefore();
            knockOutByPlayer(p, out);
        }
        // Judged after the player's knock-out, so when both go down in one step the outcome is a
        // loss, and the condition for keeping countersBeforeWin below is not met.
        if (qr.resolved() && player->hp < 0) knockOutByOpponent(out);
        // A knock-out in the step in which the clock ran out ends the stage by knock-out: the
        // decision announced a moment earlier in this step does not count as well.
        if (decisionCounted && fightPhase == FightPhase::kKnockOutCalled) g.countDecision -= 1;
        // Keeps the run counters from before this win was counted, whether it came by decision or
        // by knock-out. begin() and retry() clear them again.
        if (stageOutcome == StageOutcome::kPlayerWon && !countersBeforeWin) {
            keepCountersBefore();
            countersBeforeWin = countersBefore;
        }
    } else if (pr.resolved() && opponent->hp < 0) {
        // Practice never ends: the opponent is refilled whenever it would go down.
        opponent->hp = opponent->hpMax;
        opponent->hpLimit = opponent->hpMax;
    }
}

// Books a knock-out win: the events, the stage's marks, the run's counters and the win score. It
// must run after this step's damage and head shots have been added to the stage counts, since
// those are read below.
void FightMatch::knockOutByPlayer(int result, MatchStepResult& out) {
    GameManager& g = game_;
    const AttackResult r(result);
    g.winScore = 10;
    message(out, "K.O. You Win.", 1.0f, 2.0f);
    MatchEvent ko = event(MatchEvent::Type::KnockOut, kPlayerSide);
    // The impact comes from the motion the player is in, not from the impact digit of the attack
    // result; the kind does come from the result.
    ko.impact = player->getCurrentMotion()->impact;
    ko.kind = r.kind;
    out.events.push_back(ko);
    if (ko.impact > 0) {
        g.stageImpactKo = 1;
        g.countImpactKo += 1;
    }
    if (r.kind == 1) {
        g.stageCounterKo = 1;
        g.countCounterKo += 1;
    }
    // Single precision, as the hp ceiling's share is compared on the phone.
    const float ceiling = static_cast<float>(opponent->hpLimit) / static_cast<float>(opponent->hpMax);
    if (ceiling < 0.1f) {
        g.stageScratcher = 1;
        g.countScratcher += 1;
    } else if (ceiling > 0.7f) {
        g.stageSweet = 1;
        g.countSweet += 1;
    }
    // These branches replace the 10 set above: 90 seconds or more left give 80, 10 or fewer give
    // 50, and the time between gives 30.
    if (g.secondsLeft > 89) {
        g.winScore = 80;
        g.countShorttimeKo += 1;
    } else if (g.secondsLeft <= 10) {
        g.winScore = 50;
        g.countFulltimeKo += 1;
    } else {
        g.winScore = 30;
    }
    // Guarded blows are in this number too, as is a blow taken in the step of the knock-out; ten
    // still qualify.
    if (g.stageDamaged <= 10) g.countUntouchble += 1;
    g.countHeadShot += g.stageHeadShot;
    g.countKo += 1;
    // Only the value 1, the player's own first blow, is added to the run; 2 marks the opponent's.
    if (g.stageFirst == 1) g.countFirst += 1;
    if (g.stageFirstC == 1) g.countFirstC += 1;
    g.countRetry += g.stageRetry;
    stageOutcome = StageOutcome::kPlayerWon;
    changePhase(FightPhase::kKnockOutCalled, out);
}

// The side on the event is the one that delivered the knock-out. A loss adds to no run counter
// here, and its win score of -5 stands because finishStage() rewrites the score only after a
// time-out.
void FightMatch::knockOutByOpponent(MatchStepResult& out) {
    message(out, "K.O. You Lose.", 1.0f, 2.0f);
    MatchEvent ko = event(MatchEvent::Type::KnockOut, kOpponentSide);
    ko.impact = opponent->getCurrentMotion()->impact;
    out.events.push_back(ko);
    game_.winScore = -5;
    stageOutcome = StageOutcome::kPlayerLost;
    changePhase(FightPhase::kKnockOutCalled, out);
}
