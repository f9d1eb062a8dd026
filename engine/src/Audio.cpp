// The process-wide audio engine and the silent implementation. The silent engine plays nothing but
// keeps time like a real one: a track counts as playing for its real length, measured on
// eng::clock(), so music alternation works in headless runs and under the test clock.
#include "eng/Audio.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "eng/Clock.h"
#include "eng/Files.h"
#include "eng/Log.h"

namespace eng {
namespace {

std::int64_t nowMicros() {
    const WallTime t = clock().now();
    return static_cast<std::int64_t>(t.sec) * 1000000 + t.usec;
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

class SilentAudio : public Audio {
  public:
    void preloadEffect(const std::string& path) override { resolve(path); }
    unsigned playEffect(const std::string& path, bool, float, float, float) override {
        return effectFound(path) ? ++lastId_ : 0;
    }
    void stopAllEffects() override {}
    void setEffectsVolume(float v) override { effectsVolume_ = clamp01(v); }
    float getEffectsVolume() const override { return effectsVolume_; }

    // Reading a track's length goes through the whole file: it waits until the track first plays,
    // so that start-up only checks that the file is there.
    void preloadBackgroundMusic(const std::string& path) override { resolve(path); }

    void playBackgroundMusic(const std::string& path, bool loop) override {
        const double length = lengthOf(path);
        playing_ = length != kMissing;
        loop_ = loop;
        paused_ = false;
        current_ = path;
        lengthMicros_ = length < 0 ? -1 : static_cast<std::int64_t>(length * 1000000.0 + 0.5);
        playedMicros_ = 0;
        startMicros_ = nowMicros();
    }

    void stopBackgroundMusic(bool releaseData) override {
        playing_ = false;
        paused_ = false;
        if (releaseData) lengths_.erase(current_);
    }

    void pauseBackgroundMusic() override {
        if (!isBackgroundMusicPlaying() || paused_) return;
        playedMicros_ += std::max<std::int64_t>(0, nowMicros() - startMicros_);
        paused_ = true;
    }

    void resumeBackgroundMusic() override {
        if (!paused_) return;
        paused_ = false;
        startMicros_ = nowMicros();
    }

    bool isBackgroundMusicPlaying() const override {
        if (!playing_) return false;
        if (paused_ || loop_ || lengthMicros_ < 0) return true;
        const std::int64_t played = playedMicros_ + std::max<std::int64_t>(0, nowMicros() - startMicros_);
        return played < lengthMicros_;
    }

    void setBackgroundMusicVolume(float v) override { musicVolume_ = clamp01(v); }
    float getBackgroundMusicVolume() const override { return musicVolume_; }

  private:
    static constexpr double kMissing = -2.0;

    // Whether an effect's file is there, looked up once per name for the search paths in use (a
    // fight plays its few effects thousands of times).
    bool effectFound(const std::string& path) {
        if (files().searchPaths() != effectsLookedUpIn_) {
            effectsLookedUpIn_ = files().searchPaths();
            effectFound_.clear();
        }
        const auto it = effectFound_.find(path);
        if (it != effectFound_.end()) return it->second;
        const bool found = !resolve(path).empty();
        effectFound_.emplace(path, found);
        return found;
    }

    std::string resolve(const std::string& path) {
        std::string full = files().fullPathFor(path);
        if (full.empty() && reported_.insert(path).second) {
            log(LogLevel::Warning, "audio: %s not found; it stays silent", path.c_str());
        }
        return full;
    }

    // The track's length in seconds (cached), -1 when the file gives none, kMissing when there is
    // no file. A track of unknown length plays until it is stopped.
    double lengthOf(const std::string& path) {
        const auto it = lengths_.find(path);
        if (it != lengths_.end()) return it->second;
        const std::string full = resolve(path);
        if (full.empty()) return kMissing;
        const double length = trackLengthSeconds(full);
        if (length < 0) {
            log(LogLevel::Warning, "audio: cannot tell the length of %s; it plays until stopped",
                path.c_str());
        }
        lengths_[path] = length;
        return length;
    }

    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    unsigned lastId_ = 0;
    std::set<std::string> reported_;
    std::vector<std::string> effectsLookedUpIn_;
    std::unordered_map<std::string, bool> effectFound_;
    std::map<std::string, double> lengths_;
    std::string current_;
    bool playing_ = false;
    bool paused_ = false;
    bool loop_ = false;
    std::int64_t lengthMicros_ = -1;
    std::int64_t startMicros_ = 0;   // clock time of the last play or resume
    std::int64_t playedMicros_ = 0;  // time played before the last resume
};

std::unique_ptr<Audio>& audioRef() {
    static std::unique_ptr<Audio> a = makeSilentAudio();
    return a;
}

}  // namespace

std::unique_ptr<Audio> makeSilentAudio() {
    return std::make_unique<SilentAudio>();
}

Audio& audio() {
    return *audioRef();
}

std::unique_ptr<Audio> setAudio(std::unique_ptr<Audio> a) {
    std::unique_ptr<Audio> old = std::move(audioRef());
    audioRef() = a ? std::move(a) : makeSilentAudio();
    return old;
}

}  // namespace eng
