// The process-wide audio engine and the silent implementation. The silent engine knows nothing
// of track lengths yet: it reports a track as playing until it is stopped.
#include "eng/Audio.h"

#include <set>

#include "eng/Clock.h"
#include "eng/Files.h"
#include "eng/Log.h"

namespace eng {
namespace {

class SilentAudio : public Audio {
public:
    void preloadEffect(const std::string& path) override { check(path); }
    unsigned playEffect(const std::string& path, bool, float, float, float) override {
        return check(path) ? ++lastId_ : 0;
    }
    void stopAllEffects() override {}
    void setEffectsVolume(float v) override { effectsVolume_ = v; }
    float getEffectsVolume() const override { return effectsVolume_; }
    void preloadBackgroundMusic(const std::string& path) override { check(path); }
    void playBackgroundMusic(const std::string& path, bool loop) override {
        playing_ = check(path);
        (void)loop;
    }
    void stopBackgroundMusic(bool) override { playing_ = false; }
    void pauseBackgroundMusic() override {}
    void resumeBackgroundMusic() override {}
    bool isBackgroundMusicPlaying() const override { return playing_; }
    void setBackgroundMusicVolume(float v) override { musicVolume_ = v; }
    float getBackgroundMusicVolume() const override { return musicVolume_; }

private:
    bool check(const std::string& path) {
        if (files().exists(path)) return true;
        if (reported_.insert(path).second) log(LogLevel::Warning, "audio: %s not found", path.c_str());
        return false;
    }
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    bool playing_ = false;
    unsigned lastId_ = 0;
    std::set<std::string> reported_;
};

std::unique_ptr<Audio>& audioRef() {
    static std::unique_ptr<Audio> a = makeSilentAudio();
    return a;
}

}  // namespace

std::unique_ptr<Audio> makeSilentAudio() { return std::make_unique<SilentAudio>(); }

Audio& audio() { return *audioRef(); }

std::unique_ptr<Audio> setAudio(std::unique_ptr<Audio> a) {
    std::unique_ptr<Audio> old = std::move(audioRef());
    audioRef() = a ? std::move(a) : makeSilentAudio();
    return old;
}

}  // namespace eng
