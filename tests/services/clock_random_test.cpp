// Clocks (system wall clock, the 1/60 s tick clock) and the process-wide 48-bit generator.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>

#include "eng/Clock.h"
#include "eng/Random.h"

namespace {

using eng::TickClock;
using eng::WallTime;

// A tick is 16666.67 microseconds, so the time has to be derived from the tick count: two ticks
// give 33333, not 2 * 16666 = 33332. Adding a rounded 16666 each time would fall 0.144 s behind
// over the 216000 ticks of an hour.
TEST(TickClock, AdvancesBySixtiethsOfASecondWithoutDrift) {
    struct Case {
        std::int64_t ticks;
        WallTime expected;
    };
    const Case cases[] = {
        {0, {100, 0}},  {1, {100, 16666}},  {2, {100, 33333}},      {3, {100, 50000}}, {59, {100, 983333}},
        {60, {101, 0}}, {61, {101, 16666}}, {60 * 3600, {3700, 0}},  // an hour of ticks is exactly an hour
    };
    for (const auto& c : cases) {
        TickClock clock(WallTime{100, 0});
        for (std::int64_t i = 0; i < c.ticks; ++i) clock.onTick();
        EXPECT_EQ(clock.now(), c.expected) << c.ticks << " ticks";
        EXPECT_EQ(clock.ticks(), c.ticks);
        EXPECT_EQ(clock.timeSeconds(), c.expected.sec);
    }
}

// 10.5 s + 0.6 s is 11.1 s, and taking off 11.2 s leaves -0.1 s. That is stored as -1 s plus
// 900000 microseconds: the seconds round down so that the microseconds stay between 0 and 999999,
// even before zero.
TEST(TickClock, MovesByHandInBothDirectionsAndKeepsMicrosecondsInRange) {
    TickClock clock(WallTime{10, 500000});
    clock.advanceMicros(600000);
    EXPECT_EQ(clock.now(), (WallTime{11, 100000}));
    clock.advanceMicros(-11200000);
    EXPECT_EQ(clock.now(), (WallTime{-1, 900000}));
    clock.onTick();
    EXPECT_EQ(clock.now(), (WallTime{-1, 916666}));
}

TEST(SystemClock, ReadsTheTimeOfDay) {
    const auto clock = eng::makeSystemClock();
    timeval before{};
    gettimeofday(&before, nullptr);
    // Read between two direct readings, so the result must lie between them however slow the
    // machine is. A double near today's time still resolves about a quarter of a microsecond,
    // enough for the comparison.
    const WallTime t = clock->now();
    timeval after{};
    gettimeofday(&after, nullptr);
    const double b = before.tv_sec + before.tv_usec / 1e6;
    const double a = after.tv_sec + after.tv_usec / 1e6;
    EXPECT_GE(t.seconds(), b);
    EXPECT_LE(t.seconds(), a);
    EXPECT_GE(t.usec, 0);
    EXPECT_LT(t.usec, 1000000);
    // One second of tolerance covers a second boundary passing between the two calls.
    EXPECT_NEAR(static_cast<double>(clock->timeSeconds()), static_cast<double>(std::time(nullptr)), 1.0);
}

TEST(ProcessClock, CanBeReplacedByATickClockAndRestored) {
    // setClock hands back the clock it replaces, and the test keeps it so that the last line can
    // reinstall it.
    auto previous = eng::setClock(std::make_unique<TickClock>(WallTime{42, 0}));
    EXPECT_EQ(eng::clock().now(), (WallTime{42, 0}));
    eng::clock().onTick();
    EXPECT_EQ(eng::clock().now(), (WallTime{42, 16666}));
    eng::setClock(nullptr);  // back to the system clock
    // The tick clock would still say 42, so a value this large shows that the real time is back.
    EXPECT_GT(eng::clock().now().sec, 1600000000);
    eng::setClock(std::move(previous));
}

TEST(Lcg48, DrawsTheSameSequenceAsTheCLibrary) {
    // srand48 uses only the low 32 bits of its seed, so the negative seeds and the last one, which
    // is wider than 32 bits, check that the generator cuts them the same way.
    const long seeds[] = {0, 1, 42, 1766400000, -1, -123456789, 0x7FFFFFFFL, 0x123456789ABCL};
    for (const long seed : seeds) {
        eng::Lcg48 ours;
        ours.seed(seed);
        ::srand48(seed);
        for (int i = 0; i < 1000; ++i) {
            const long expected = ::lrand48();
            const long got = ours.next();
            ASSERT_EQ(got, expected) << "seed " << seed << " draw " << i;
            // Draws lie between 0 and 2^31 - 1. The shift in the next check needs a long wider
            // than 32 bits.
            ASSERT_GE(got, 0);
            ASSERT_LT(got, 1L << 31);
        }
    }
}

TEST(Lcg48, ReseedingRestartsTheSequence) {
    eng::Lcg48 r;
    r.seed(7);
    const long first = r.next();
    // Moves the generator on, so the repeated value can come only from the reseeding.
    r.next();
    r.seed(7);
    EXPECT_EQ(r.next(), first);
}

// Counts 1, 2, 3 and so on whatever the seed, which it only records, so a test knows each draw in
// advance.
class ScriptedRandom : public eng::Random {
  public:
    void seed(long s) override { seeded = s; }
    long next() override { return ++value; }
    long seeded = -1;
    long value = 0;
};

TEST(ProcessRandom, CanBeReplacedByAScriptAndRestored) {
    auto previous = eng::setRandom(std::make_unique<ScriptedRandom>());
    eng::random().seed(9);
    EXPECT_EQ(static_cast<ScriptedRandom&>(eng::random()).seeded, 9);
    EXPECT_EQ(eng::random().next(), 1);
    EXPECT_EQ(eng::random().next(), 2);
    eng::setRandom(nullptr);  // a fresh generator
    eng::random().seed(3);
    ::srand48(3);
    // Agreeing with the C library after the same seed shows that a real generator has replaced the
    // script, which would have returned 3 here.
    EXPECT_EQ(eng::random().next(), ::lrand48());
    eng::setRandom(std::move(previous));
}

}  // namespace
