// Where a match reads its clock: a source it is given (the game's clock in play, a clock of its own
// in tests and tools), and the game's clock behind one hook: a fight's recording keeps every
// reading and every seed, and its replay hands the same readings back in the same order. Without a
// hook installed both come from eng::clock(), exactly as before.
#pragma once

#include <cstdint>

#include "eng/Clock.h"

namespace matchclock {

class Source {
  public:
    virtual ~Source() = default;
    // A reading of the match clock; `live` is eng::clock()'s reading now.
    virtual eng::WallTime read(eng::WallTime live) = 0;
    // The random generator is about to be seeded with `value` (derived from a reading); the value
    // to hand it instead.
    virtual long seed(long value) = 0;
    // A screen around the fight (the title) seeds the generator with `live`, the time in seconds
    // now: the value to hand it instead. A run recorded on past its fight keeps these too, so its
    // replay draws what the recording drew.
    virtual long screenSeed(long live) { return live; }
};

// The installed source (nullptr: none), for the recorder and the replay.
void install(Source* source);
Source* installed();

// The match clock now.
eng::WallTime now();
// A seed for the random generator from the match clock's whole seconds.
long seedValue();
// A seed for a screen around the fight: eng::clock()'s time in seconds, through the hook.
long screenSeedValue();

}  // namespace matchclock

// The clock's count in numbers. Its texts show minutes and seconds in two digits ("00" for 0 or
// less) and milliseconds in three ("000" below 0).
struct ClockCount {
    int minutes = 0, seconds = 0, millis = 0;
    bool atZero() const { return minutes <= 0 && seconds <= 0 && millis <= 0; }  // "00:00.000"
    bool operator==(const ClockCount&) const = default;
};

// The two readings a fight step takes: the clock's count, then the match time (the gestures'
// chain windows). One reading serves both on a plain clock.
struct StepReadings {
    eng::WallTime count;
    eng::WallTime matchTime;
};

// The clock a match reads, given to it with its context. Readings and seeds are taken in the order
// the match's rules take them, so a source that records them can hand them back in that order.
class MatchClockSource {
  public:
    virtual ~MatchClockSource() = default;
    // A reading: the start of the fight's clock, its resume, a gesture's time.
    virtual eng::WallTime now() = 0;
    // The readings of one fight step; `withMatchTime` is false while the fight's clock has not
    // started (the match time is then 0 and read from no clock).
    virtual StepReadings readStep(bool withMatchTime) {
        (void)withMatchTime;
        const eng::WallTime t = now();
        return {t, t};
    }
    // A seed for the random generator from the clock's whole seconds.
    virtual long seedValue() { return static_cast<long>(now().sec); }
};

// The game's clock in play: eng::clock() through the installed hook (matchclock::install). The
// wall clock is read once a step; with a hook installed the step's reading is handed to it twice,
// because stored recordings hold two readings a step (count, then match time).
class HookedClockSource final : public MatchClockSource {
  public:
    eng::WallTime now() override { return matchclock::now(); }
    StepReadings readStep(bool withMatchTime) override;
    long seedValue() override { return matchclock::seedValue(); }
};

// A clock that reads `start` plus 1/60 s for each step it has been moved on (the running total in
// microseconds divided as eng::TickClock divides it, so it never drifts): the clock of a match that
// is stepped by its driver (a test, a tool, a rollback). The driver advances it after each step
// and sets it back with the match's state.
class StepClockSource final : public MatchClockSource {
  public:
    explicit StepClockSource(eng::WallTime start)
        : startMicros_(std::int64_t{start.sec} * 1000000 + start.usec) {}
    eng::WallTime now() override;
    void advance() { ++steps_; }
    std::int64_t steps() const { return steps_; }
    void setSteps(std::int64_t steps) { steps_ = steps; }

  private:
    std::int64_t startMicros_;
    std::int64_t steps_ = 0;
};

// A clock of the match's own over an engine clock it does not own: a TickClock in tests and tools,
// the system clock in benchmarks. No hook is consulted.
class EngineClockSource final : public MatchClockSource {
  public:
    explicit EngineClockSource(const eng::Clock& clock) : clock_(clock) {}
    eng::WallTime now() override { return clock_.now(); }

  private:
    const eng::Clock& clock_;
};
