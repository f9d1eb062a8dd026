// The gauge bars' length at the ends of the int range a character file may give.
#include <gtest/gtest.h>

#include <climits>

#include "GaugeLength.h"

namespace {

TEST(GaugeLength, IsTheTruncatedShareOfTheFullLengthKeptInsideTheBar) {
    struct Case {
        int full, value, max, expected;
    };
    const Case cases[] = {
        {301, 1000, 1000, 301},
        {301, 500, 1000, 150},
        {301, 0, 1000, 0},
        {301, -20, 1000, 0},
        {301, 8000000, 8000000, 301},  // overflowed 32 bits: showed an empty bar at full health
        {301, INT_MAX, INT_MAX, 301},
        {280, INT_MAX / 2, INT_MAX, 139},
        {301, 1200, 1000, 301},
        {301, 5, 0, 0},
        {301, 5, -10, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gaugeLength(c.full, c.value, c.max), c.expected) << c.value << " of " << c.max;
    }
}

}  // namespace
