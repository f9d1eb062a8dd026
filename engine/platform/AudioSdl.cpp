// The audio engine over SDL_mixer: effects on mixer channels (gain, pan, an approximate pitch by
// resampling), one music stream, and a limiter on the final mix. Falls back to the silent engine
// when no sound device is there.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "eng/Audio.h"
#include "eng/Files.h"
#include "eng/Log.h"
#include "eng/MixLimiter.h"

namespace eng {
namespace {

constexpr int kChannels = 32;
// Every sound and the music are mixed at a quarter of their level, so four at full scale can
// overlap before SDL_mixer's 16-bit sum saturates; the limiter on the mix makes the level up again
// and keeps the peaks under the ceiling, where clipping would crackle.
constexpr float kMixHeadroom = 0.25f;
// Two decibels under full scale, so that the peaks between samples stay under -1 dB too.
constexpr float kMixCeiling = 0.80f;
// A volume setting is heard as loudness, not as amplitude: the level is its square root, so that
// the default music volume (40 %) plays the music near its full level and 25 % is still clearly
// there. The music is mastered to sit under the effects' peaks at full volume.
float perceivedLevel(float volume) {
    return std::sqrt(std::clamp(volume, 0.0f, 1.0f));
}
// The music's level over the effects': at the default volumes the title plays near -16 LUFS and
// the music is still heard between the blows of a fight.
constexpr float kMusicGain = 1.04f;
constexpr float kLimiterRelease = 0.15f;

struct ChunkFree {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
struct MusicFree {
    void operator()(Mix_Music* m) const { Mix_FreeMusic(m); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;
using MusicPtr = std::unique_ptr<Mix_Music, MusicFree>;

// A copy of a chunk played faster or slower (and so higher or lower), owning its samples.
struct PitchedChunk {
    std::vector<Sint16> samples;
    ChunkPtr chunk;
};

class MixerAudio : public Audio {
  public:
    MixerAudio(int frequency, Uint16 format, int channels)
        : format_(format),
          outChannels_(channels),
          limiter_(1.0f / kMixHeadroom, kMixCeiling, frequency, kLimiterRelease) {
        Mix_AllocateChannels(kChannels);
        gains_.assign(kChannels, 1.0f);
        // The limiter reads 16-bit samples; with another output format the mix keeps its full level.
        if (format_ == AUDIO_S16SYS && outChannels_ > 0) {
            headroom_ = kMixHeadroom;
            Mix_SetPostMix(&MixerAudio::limitMix, this);
        }
        Mix_VolumeMusic(musicLevel());
    }

    ~MixerAudio() override {
        Mix_SetPostMix(nullptr, nullptr);
        if (headroom_ < 1.0f && limiter_.framesSeen() > 0) {
            const auto seen = static_cast<double>(limiter_.framesSeen());
            const auto atCeiling = static_cast<double>(limiter_.framesAtCeiling());
            const auto reduced = static_cast<double>(limiter_.framesReduced());
            logInfo(
                "audio: of %.0f frames the mix limiter met %.0f at the ceiling (%.3f %%) and played %.0f "
                "turned down (%.3f %%)",
                seen, atCeiling, 100.0 * atCeiling / seen, reduced, 100.0 * reduced / seen);
        }
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        pitched_.clear();
        chunks_.clear();
        music_.clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void preloadEffect(const std::string& path) override { chunkFor(path); }

    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override {
        Mix_Chunk* chunk = chunkFor(path);
        if (chunk == nullptr) return 0;
        if (std::fabs(pitch - 1.0f) > 0.01f && pitch > 0.0f) chunk = pitchedFor(path, *chunk, pitch);
        const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= kChannels) return 0;
        gains_[static_cast<std::size_t>(channel)] = std::clamp(gain, 0.0f, 1.0f);
        applyGain(channel);
        const float p = std::clamp(pan, -1.0f, 1.0f);
        const auto left = static_cast<Uint8>(255.0f * std::min(1.0f, 1.0f - p));
        const auto right = static_cast<Uint8>(255.0f * std::min(1.0f, 1.0f + p));
        // 255/255 also removes a panning left on the channel by an earlier effect.
        Mix_SetPanning(channel, left, right);
        return ++lastId_;
    }

    void stopAllEffects() override { Mix_HaltChannel(-1); }

    void setEffectsVolume(float v) override {
        effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
        for (int c = 0; c < kChannels; ++c) applyGain(c);
    }
    float getEffectsVolume() const override { return effectsVolume_; }

    // Opening a track reads through the whole file (to index it for seeking): that waits until the
    // track first plays, so that start-up only checks that the file is there.
    void preloadBackgroundMusic(const std::string& path) override {
        if (music_.count(path) == 0 && files().fullPathFor(path).empty()) reportMissing(path, "not found");
    }

    void playBackgroundMusic(const std::string& path, bool loop) override {
        Mix_Music* music = musicFor(path);
        paused_ = false;
        current_ = path;
        if (music == nullptr) {
            Mix_HaltMusic();
            return;
        }
        // 0 plays the track once; -1 repeats it until stopped.
        if (Mix_PlayMusic(music, loop ? -1 : 0) != 0) {
            log(LogLevel::Warning, "audio: cannot play %s: %s", path.c_str(), Mix_GetError());
        }
    }

    void stopBackgroundMusic(bool releaseData) override {
        Mix_HaltMusic();
        paused_ = false;
        if (releaseData) music_.erase(current_);
    }

    void pauseBackgroundMusic() override {
        if (Mix_PlayingMusic() == 0) return;
        Mix_PauseMusic();
        paused_ = true;
    }

    void resumeBackgroundMusic() override {
        if (!paused_) return;
        Mix_ResumeMusic();
        paused_ = false;
    }

    bool isBackgroundMusicPlaying() const override { return paused_ || Mix_PlayingMusic() != 0; }

    void setBackgroundMusicVolume(float v) override {
        musicVolume_ = std::clamp(v, 0.0f, 1.0f);
        Mix_VolumeMusic(musicLevel());
    }
    float getBackgroundMusicVolume() const override { return musicVolume_; }

  private:
    // Runs on the audio thread after SDL_mixer has summed the music and every channel.
    static void limitMix(void* self, Uint8* stream, int bytes) {
        auto* audio = static_cast<MixerAudio*>(self);
        const auto frames =
            static_cast<std::size_t>(bytes) / sizeof(Sint16) / static_cast<std::size_t>(audio->outChannels_);
        audio->limiter_.process(reinterpret_cast<std::int16_t*>(stream), frames, audio->outChannels_);
    }

    int musicLevel() const {
        return static_cast<int>(
            std::lround(perceivedLevel(musicVolume_) * kMusicGain * headroom_ * MIX_MAX_VOLUME));
    }

    void applyGain(int channel) {
        const float g =
            gains_[static_cast<std::size_t>(channel)] * perceivedLevel(effectsVolume_) * headroom_;
        Mix_Volume(channel, static_cast<int>(std::lround(g * MIX_MAX_VOLUME)));
    }

    void reportMissing(const std::string& path, const char* why) {
        if (reported_.insert(path).second)
            log(LogLevel::Warning, "audio: %s %s; it stays silent", path.c_str(), why);
    }

    Mix_Chunk* chunkFor(const std::string& path) {
        const auto it = chunks_.find(path);
        if (it != chunks_.end()) return it->second.get();
        const std::string full = files().fullPathFor(path);
        if (full.empty()) {
            reportMissing(path, "not found");
            return nullptr;
        }
        ChunkPtr chunk(Mix_LoadWAV(full.c_str()));
        if (!chunk) {
            reportMissing(path, Mix_GetError());
            return nullptr;
        }
        return chunks_.emplace(path, std::move(chunk)).first->second.get();
    }

    // Pitch by resampling with linear interpolation: faster playback raises the pitch (and
    // shortens the sound). Only for 16-bit output; otherwise the plain chunk is played.
    Mix_Chunk* pitchedFor(const std::string& path, Mix_Chunk& source, float pitch) {
        if (format_ != AUDIO_S16SYS || outChannels_ <= 0) return &source;
        const int hundredths = static_cast<int>(std::lround(pitch * 100.0f));
        const auto key = std::make_pair(path, hundredths);
        const auto it = pitched_.find(key);
        if (it != pitched_.end()) return it->second.chunk.get();
        const auto* in = reinterpret_cast<const Sint16*>(source.abuf);
        const std::size_t frames = source.alen / sizeof(Sint16) / static_cast<std::size_t>(outChannels_);
        const double step = hundredths / 100.0;
        const auto outFrames = static_cast<std::size_t>(static_cast<double>(frames) / step);
        PitchedChunk pitched;
        pitched.samples.resize(outFrames * static_cast<std::size_t>(outChannels_));
        for (std::size_t f = 0; f < outFrames; ++f) {
            const double pos = static_cast<double>(f) * step;
            const auto i0 = std::min(static_cast<std::size_t>(pos), frames - 1);
            const std::size_t i1 = std::min(i0 + 1, frames - 1);
            const double t = pos - static_cast<double>(i0);
            for (int c = 0; c < outChannels_; ++c) {
                const double a =
                    in[i0 * static_cast<std::size_t>(outChannels_) + static_cast<std::size_t>(c)];
                const double b =
                    in[i1 * static_cast<std::size_t>(outChannels_) + static_cast<std::size_t>(c)];
                pitched.samples[f * static_cast<std::size_t>(outChannels_) + static_cast<std::size_t>(c)] =
                    static_cast<Sint16>(a + (b - a) * t);
            }
        }
        if (pitched.samples.empty()) return &source;
        pitched.chunk.reset(Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pitched.samples.data()),
                                              static_cast<Uint32>(pitched.samples.size() * sizeof(Sint16))));
        if (!pitched.chunk) return &source;
        return pitched_.emplace(key, std::move(pitched)).first->second.chunk.get();
    }

    Mix_Music* musicFor(const std::string& path) {
        const auto it = music_.find(path);
        if (it != music_.end()) return it->second.get();
        const std::string full = files().fullPathFor(path);
        if (full.empty()) {
            reportMissing(path, "not found");
            return nullptr;
        }
        MusicPtr music(Mix_LoadMUS(full.c_str()));
        if (!music) {
            reportMissing(path, Mix_GetError());
            return nullptr;
        }
        return music_.emplace(path, std::move(music)).first->second.get();
    }

    Uint16 format_;
    int outChannels_;
    MixLimiter limiter_;  // touched only on the audio thread once the post-mix hook is set
    float headroom_ = 1.0f;
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    unsigned lastId_ = 0;
    bool paused_ = false;
    std::string current_;
    std::vector<float> gains_;
    std::set<std::string> reported_;
    std::map<std::string, ChunkPtr> chunks_;
    std::map<std::pair<std::string, int>, PitchedChunk> pitched_;
    std::map<std::string, MusicPtr> music_;
};

// Opens SDL's audio and the mixer; nullptr (and one log line) when it cannot. With allowDummy
// false, SDL's "dummy" driver counts as no device.
std::unique_ptr<Audio> openMixer(bool allowDummy) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(LogLevel::Info, "audio: no sound device (%s); playing silently", SDL_GetError());
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!allowDummy && driver != nullptr && SDL_strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        log(LogLevel::Info, "audio: only the dummy sound driver; playing silently");
        return nullptr;
    }
    const int decoders = Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if ((decoders & MIX_INIT_MP3) == 0) log(LogLevel::Warning, "audio: no MP3 decoder: %s", Mix_GetError());
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        log(LogLevel::Info, "audio: cannot open the sound device (%s); playing silently", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    return std::make_unique<MixerAudio>(frequency, format, channels);
}

}  // namespace

std::unique_ptr<Audio> makeMixerAudio() {
    return openMixer(true);
}

std::unique_ptr<Audio> makeDeviceAudio() {
    std::unique_ptr<Audio> mixer = openMixer(false);
    return mixer ? std::move(mixer) : makeSilentAudio();
}

}  // namespace eng
