// The limiter on the final sound mix: make-up gain with an instant attack and an exponential release.
#include "eng/MixLimiter.h"

#include <algorithm>
#include <cmath>

namespace eng {

MixLimiter::MixLimiter(float makeUpGain, float ceiling, int sampleRate, float releaseSeconds)
    : makeUp_(makeUpGain),
      ceiling_(ceiling),
      recovery_(1.0f - std::exp(-1.0f / (std::max(releaseSeconds, 1e-4f) * static_cast<float>(sampleRate)))) {
}

void MixLimiter::process(std::int16_t* samples, std::size_t frames, int channels) {
    const auto width = static_cast<std::size_t>(std::max(channels, 1));
    constexpr float kFullScale = 32768.0f;
    for (std::size_t f = 0; f < frames; ++f) {
        std::int16_t* frame = samples + f * width;
        float peak = 0.0f;
        for (std::size_t c = 0; c < width; ++c)
            peak = std::max(peak, std::fabs(static_cast<float>(frame[c])) / kFullScale);
        const float loud = peak * makeUp_;
        // The gain that puts this frame exactly at the ceiling; the reduction never lets a frame
        // pass it, and otherwise creeps back toward no reduction.
        const float allowed = loud > ceiling_ ? ceiling_ / loud : 1.0f;
        const float recovered = reduction_ + (1.0f - reduction_) * recovery_;
        if (allowed < recovered) ++framesAtCeiling_;
        reduction_ = std::min(allowed, recovered);
        const float gain = makeUp_ * reduction_;
        // 0.1 dB of reduction: less is inaudible.
        constexpr float kAudibleReduction = 0.98855f;
        if (reduction_ < kAudibleReduction) ++framesReduced_;
        for (std::size_t c = 0; c < width; ++c) {
            const float out = std::round(static_cast<float>(frame[c]) * gain);
            frame[c] = static_cast<std::int16_t>(std::clamp(out, -32768.0f, 32767.0f));
        }
    }
    framesSeen_ += frames;
}

}  // namespace eng
