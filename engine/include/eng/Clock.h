// Wall clock of the operating system behind an interface, so that tests and headless runs can
// replace it with a clock that advances exactly 1/60 s per logic tick.
#pragma once

#include <cstdint>
#include <memory>

namespace eng {

// Time of day as the system reports it: whole seconds since the epoch and microseconds.
struct WallTime {
    std::int32_t sec = 0;
    std::int32_t usec = 0;
    double seconds() const { return sec + usec / 1000000.0; }
    bool operator==(const WallTime& o) const = default;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Wall-clock time with microsecond resolution.
    virtual WallTime now() const = 0;
    // Time in whole seconds since the epoch (what time(nullptr) gives).
    virtual std::int64_t timeSeconds() const { return now().sec; }
    // Called by the director after each logic tick; the system clock ignores it.
    virtual void onTick() {}
};

// The system's clock.
std::unique_ptr<Clock> makeSystemClock();
// A clock that starts at `start` and advances by exactly 1/60 s at each onTick(): after n ticks it
// reads start + n * 1000000 / 60 microseconds (integer division of the running total, so it never
// drifts). advance() moves it by hand in tests.
class TickClock : public Clock {
  public:
    explicit TickClock(WallTime start);
    WallTime now() const override;
    void onTick() override;
    void advanceMicros(std::int64_t micros);
    std::int64_t ticks() const { return ticks_; }

  private:
    std::int64_t startMicros_;
    std::int64_t ticks_ = 0;
    std::int64_t extraMicros_ = 0;
};

// The process-wide clock (the system clock until replaced). Never null.
Clock& clock();
// Installs a clock; returns the previous one. Passing nullptr restores the system clock.
std::unique_ptr<Clock> setClock(std::unique_ptr<Clock> c);

}  // namespace eng
