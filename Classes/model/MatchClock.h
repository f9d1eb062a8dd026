// The clock and the seeds a match reads, behind one hook: a fight's recording keeps every reading
// and every seed, and its replay hands the same readings back in the same order. Without a hook
// installed both come from eng::clock(), exactly as before.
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
