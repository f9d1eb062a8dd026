// The system wall clock and the tick clock used by tests and headless runs.
#include "eng/Clock.h"

#include <sys/time.h>

namespace eng {
namespace {

class SystemClock : public Clock {
  public:
    WallTime now() const override {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        return {static_cast<std::int32_t>(tv.tv_sec), static_cast<std::int32_t>(tv.tv_usec)};
    }
};

std::unique_ptr<Clock>& clockRef() {
    static std::unique_ptr<Clock> c = makeSystemClock();
    return c;
}

}  // namespace

std::unique_ptr<Clock> makeSystemClock() {
    return std::make_unique<SystemClock>();
}

TickClock::TickClock(WallTime start)
    : startMicros_(static_cast<std::int64_t>(start.sec) * 1000000 + start.usec) {}

WallTime TickClock::now() const {
    const std::int64_t micros = startMicros_ + ticks_ * 1000000 / 60 + extraMicros_;
    // Floor division keeps usec in 0..999999 even if a test moved the clock before the epoch.
    std::int64_t sec = micros / 1000000;
    std::int64_t usec = micros % 1000000;
    if (usec < 0) {
        usec += 1000000;
        sec -= 1;
    }
    return {static_cast<std::int32_t>(sec), static_cast<std::int32_t>(usec)};
}

void TickClock::onTick() {
    ++ticks_;
}

void TickClock::advanceMicros(std::int64_t micros) {
    extraMicros_ += micros;
}

Clock& clock() {
    return *clockRef();
}

std::unique_ptr<Clock> setClock(std::unique_ptr<Clock> c) {
    std::unique_ptr<Clock> old = std::move(clockRef());
    clockRef() = c ? std::move(c) : makeSystemClock();
    return old;
}

}  // namespace eng
