// The process-wide pseudo-random generator: a 48-bit linear congruential generator with the
// behaviour of srand48/lrand48 (seed, then non-negative 31-bit draws). Behind an interface so that
// tests can script the draws and tools can record the seeds.
#pragma once

#include <cstdint>
#include <memory>

namespace eng {

class Random {
  public:
    virtual ~Random() = default;
    // As srand48(seed): the high 32 bits of the state are the low 32 bits of seed, the low 16 bits 0x330E.
    virtual void seed(long seedValue) = 0;
    // As lrand48(): the next value in [0, 2^31).
    virtual long next() = 0;
};

// Our own implementation of the 48-bit generator (x' = 0x5DEECE66D * x + 0xB mod 2^48, result x' >> 17),
// so results are the same on every platform.
class Lcg48 final : public Random {
  public:
    void seed(long seedValue) override;
    long next() override;
    // The whole 48-bit state, so a generator can be saved with what draws from it and put back.
    std::uint64_t state() const { return state_; }
    void setState(std::uint64_t state);

  private:
    std::uint64_t state_ = 0x1234ABCD330EULL;  // srand48 never called: the C library's default state
};

// The process-wide generator (an Lcg48 until replaced). Never null.
Random& random();
// Installs a generator; returns the previous one. nullptr restores a fresh Lcg48.
std::unique_ptr<Random> setRandom(std::unique_ptr<Random> r);

}  // namespace eng
