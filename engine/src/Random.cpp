// The process-wide 48-bit linear congruential generator (srand48/lrand48 behaviour).
#include "eng/Random.h"

namespace eng {
namespace {

constexpr std::uint64_t kMask48 = (1ULL << 48) - 1;
constexpr std::uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t kIncrement = 0xB;

std::unique_ptr<Random>& randomRef() {
    static std::unique_ptr<Random> r = std::make_unique<Lcg48>();
    return r;
}

}  // namespace

// Only the low 32 bits of the seed count. They become the upper part of the state, above a fixed
// 16-bit tail: seed 1 gives 0x1330E.
void Lcg48::seed(long seedValue) {
    state_ =
        ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(seedValue)) << 16) | 0x330EULL) & kMask48;
}

void Lcg48::setState(std::uint64_t state) {
    state_ = state & kMask48;
}

long Lcg48::next() {
    state_ = (kMultiplier * state_ + kIncrement) & kMask48;
    // Dropping 17 of 48 bits leaves 31, so the result is never negative, even where long has 32
    // bits.
    return static_cast<long>(state_ >> 17);
}

Random& random() {
    return *randomRef();
}

std::unique_ptr<Random> setRandom(std::unique_ptr<Random> r) {
    std::unique_ptr<Random> old = std::move(randomRef());
    // Null installs a new, unseeded Lcg48.
    randomRef() = r ? std::move(r) : std::make_unique<Lcg48>();
    return old;
}

}  // namespace eng
