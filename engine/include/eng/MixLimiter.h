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
    // Frames processed so far; those that reached the ceiling, where the limiter had to turn the
    // gain down (a well-set mix rarely does); and those played turned down by more than a tenth of
    // a decibel, the release after each such moment included.
    std::uint64_t framesSeen() const { return framesSeen_; }
    std::uint64_t framesAtCeiling() const { return framesAtCeiling_; }
    std::uint64_t framesReduced() const { return framesReduced_; }

  private:
    float makeUp_;
    float ceiling_;
    float recovery_;  // the part of the distance to full gain regained per frame
    float reduction_ = 1.0f;
    std::uint64_t framesSeen_ = 0;
    std::uint64_t framesAtCeiling_ = 0;
    std::uint64_t framesReduced_ = 0;
};

}  // namespace eng
