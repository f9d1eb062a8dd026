// The limiter on the final sound mix. The mixer adds every playing sound at a reduced level (the
// headroom), so several loud ones can overlap without saturating the 16-bit sum; the limiter then
// brings the whole mix back up by the same factor and, where the result would pass the ceiling,
// turns its gain down at once and lets it recover over the release time. No SDL here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eng {

class MixLimiter {
  public:
    // makeUpGain: the factor the mix is brought up by (1 / the headroom). ceiling: the highest
    // output level as a fraction of full scale. releaseSeconds: the time constant of the gain's
    // recovery after a loud passage.
    MixLimiter(float makeUpGain, float ceiling, int sampleRate, float releaseSeconds);

    // Limits interleaved 16-bit samples in place, `frames` frames of `channels` samples; the
    // gain is the same for every channel of a frame, so the stereo image stays put.
    void process(std::int16_t* samples, std::size_t frames, int channels);

    // The present gain reduction: 1 when the mix is quiet enough, less while limiting.
    float reduction() const { return reduction_; }

  private:
    float makeUp_;
    float ceiling_;
    float recovery_;  // the part of the distance to full gain regained per frame
    float reduction_ = 1.0f;
};

}  // namespace eng
