// The length of a gauge bar (hp, stamina) for a value out of its maximum.
#pragma once

#include <algorithm>
#include <cstdint>

// `full * value / max` truncated toward zero, computed in 64 bits so that a character file's large
// maximum cannot overflow it, and kept between 0 and `full`. A maximum of 0 or less shows an empty bar.
inline int gaugeLength(int full, int value, int max) {
    if (max <= 0) return 0;
    const std::int64_t length = static_cast<std::int64_t>(full) * value / max;
    return static_cast<int>(std::clamp<std::int64_t>(length, 0, full));
}
