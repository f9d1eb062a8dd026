// The audio engine: sound effects and one background-music channel. The SDL_mixer implementation
// plays through the sound device; when no device can be opened a silent implementation takes its
// place that still knows each track's length, so isBackgroundMusicPlaying() turns false when a track
// would have ended (measured on eng::clock(), so it follows the test clock too).
#pragma once

#include <memory>
#include <string>

namespace eng {

class Audio {
  public:
    virtual ~Audio() = default;

    // Effects. Paths are asset names ("sound/Guard.mp3"), resolved through the search paths.
    // A missing file is silent and gives one log line (once per name).
    virtual void preloadEffect(const std::string& path) = 0;
    // Returns an id for the playing effect (0 when nothing plays).
    virtual unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f,
                                float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;  // 0..1
    virtual float getEffectsVolume() const = 0;

    // Background music: one track at a time.
    virtual void preloadBackgroundMusic(const std::string& path) = 0;
    virtual void playBackgroundMusic(const std::string& path, bool loop = false) = 0;
    // Stops the track; with releaseData the preloaded data is dropped too.
    virtual void stopBackgroundMusic(bool releaseData = false) = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    // True from play until the track ends or is stopped; a paused track counts as playing. A
    // looping track plays until stopped.
    virtual bool isBackgroundMusicPlaying() const = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;  // 0..1
    virtual float getBackgroundMusicVolume() const = 0;
};

// Plays and keeps nothing but the two volumes: the base of test doubles and of tools that step
// thousands of fights, which override only what they record.
class NullAudio : public Audio {
  public:
    void preloadEffect(const std::string&) override {}
    unsigned playEffect(const std::string&, bool, float, float, float) override { return 0; }
    void stopAllEffects() override {}
    void setEffectsVolume(float volume) override { effectsVolume_ = volume; }
    float getEffectsVolume() const override { return effectsVolume_; }
    void preloadBackgroundMusic(const std::string&) override {}
    void playBackgroundMusic(const std::string&, bool) override {}
    void stopBackgroundMusic(bool) override {}
    void pauseBackgroundMusic() override {}
    void resumeBackgroundMusic() override {}
    bool isBackgroundMusicPlaying() const override { return false; }
    void setBackgroundMusicVolume(float volume) override { musicVolume_ = volume; }
    float getBackgroundMusicVolume() const override { return musicVolume_; }

  private:
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
};

// Opens the sound device through SDL_mixer; falls back to the silent engine (one log line) when no
// device can be opened or SDL's only device is the "dummy" driver (headless runs and tests), so that
// track ends follow eng::clock() there.
std::unique_ptr<Audio> makeDeviceAudio();
// SDL_mixer on whatever driver SDL picks, the dummy one included; nullptr when it cannot be opened.
// For tests of the mixer engine itself.
std::unique_ptr<Audio> makeMixerAudio();
// The silent engine with real track lengths.
std::unique_ptr<Audio> makeSilentAudio();

// The playing time of a sound file in seconds, read from the file itself (MP3 frames or their
// Xing/Info frame count, WAV data size, Ogg Vorbis last granule position); a negative value when
// the file cannot be read or its format is not one of these.
double trackLengthSeconds(const std::string& fullPath);

// The process-wide audio engine (a silent one until the host installs another). Never null.
Audio& audio();
std::unique_ptr<Audio> setAudio(std::unique_ptr<Audio> a);

}  // namespace eng
