// The match clock's hook (see MatchClock.h).
#include "MatchClock.h"

namespace matchclock {
namespace {
// A function-local static starts as null on the first call, so the slot can be used whatever order
// the program's files are initialised in. It only points at the source: install neither owns nor
// deletes it.
Source*& current() {
    static Source* source = nullptr;
    return source;
}
}  // namespace

void install(Source* source) {
    current() = source;
}

Source* installed() {
    return current();
}

eng::WallTime now() {
    const eng::WallTime live = eng::clock().now();
    return current() ? current()->read(live) : live;
}

long seedValue() {
    const long value = static_cast<long>(now().sec);
    return current() ? current()->seed(value) : value;
}

long screenSeedValue() {
    const long live = static_cast<long>(eng::clock().timeSeconds());
    return current() ? current()->screenSeed(live) : live;
}

}  // namespace matchclock

StepReadings HookedClockSource::readStep(bool withMatchTime) {
    const eng::WallTime live = eng::clock().now();
    matchclock::Source* hook = matchclock::installed();
    if (hook == nullptr) return {live, live};
    const eng::WallTime count = hook->read(live);
    // Without a match time the hook is asked once, so a recording keeps one reading for that step.
    return {count, withMatchTime ? hook->read(live) : count};
}

eng::WallTime StepClockSource::now() {
    // Multiplying before dividing keeps the fraction: step 1 is 16666 and step 60 exactly 1000000,
    // not 60 times 16666.
    const std::int64_t micros = startMicros_ + steps_ * 1000000 / 60;
    return {static_cast<std::int32_t>(micros / 1000000), static_cast<std::int32_t>(micros % 1000000)};
}
