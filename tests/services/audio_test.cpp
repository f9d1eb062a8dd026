// Audio: track lengths read from files, the silent engine keeping time on the process clock, the
// SDL_mixer engine on SDL's dummy driver, and the limiter on the mix.
#include "eng/Audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "eng/Clock.h"
#include "eng/Files.h"
#include "eng/MixLimiter.h"
#include "eng/PlatformScope.h"

namespace {

using testsupport::LogRecorder;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Low byte first, as RIFF and Ogg store numbers: 0x1234 becomes 34 12. Bits above the sixteenth
// are dropped.
void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A 16-bit PCM WAV of `seconds` of silence; `extraChunk` adds a chunk before the data, as
// some writers do.
std::string wav(double seconds, int rate, int channels, bool extraChunk = false) {
    // The fraction of a frame is cut off: 1.25 s at 8000 Hz gives 10000 frames, and in mono 20000
    // bytes of data.
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t dataSize = frames * 2 * static_cast<std::uint32_t>(channels);
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36. The extra chunk adds 8 + 5 + 1 = 14.
    put32(s, 36 + dataSize + (extraChunk ? 14 : 0));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, static_cast<std::uint32_t>(channels));
    put32(s, static_cast<std::uint32_t>(rate));
    put32(s, static_cast<std::uint32_t>(rate * channels * 2));
    put16(s, static_cast<std::uint32_t>(channels * 2));
    put16(s, 16);
    if (extraChunk) {
        s += "LIST";
        // The size field says 5 although 6 bytes follow, so a reader that does not skip the pad
        // byte looks for the data chunk one byte too early.
        put32(s, 5);
        s += std::string(5, 'x') + '\0';  // odd size, padded to even
    }
    s += "data";
    put32(s, dataSize);
    s += std::string(dataSize, '\0');
    return s;
}

// MPEG audio frames with zeroed bodies: enough for a length count.
std::string mp3Frames(std::uint32_t header, std::size_t frameLength, int count) {
    std::string frame;
    // MPEG headers go high byte first, unlike put32. The 4 header bytes count toward frameLength,
    // which must not be below 4.
    for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>((header >> shift) & 0xFF);
    frame += std::string(frameLength - 4, '\0');
    std::string s;
    for (int i = 0; i < count; ++i) s += frame;
    return s;
}

constexpr std::uint32_t kMpeg1Layer3At128k = 0xFFFB9000;  // 44100 Hz, 417-byte frames, 1152 samples
constexpr std::uint32_t kMpeg2Layer3At64k = 0xFFF38000;   // 22050 Hz, 208-byte frames, 576 samples

std::string id3v2(std::size_t bodySize) {
    std::string s = "ID3";
    s += '\x03';
    s += '\0';
    s += '\0';
    // The size is spread over four bytes of 7 bits each, high part first: 300 becomes 0, 0, 2, 44,
    // as 2 * 128 + 44 = 300.
    s += static_cast<char>((bodySize >> 21) & 0x7F);
    s += static_cast<char>((bodySize >> 14) & 0x7F);
    s += static_cast<char>((bodySize >> 7) & 0x7F);
    s += static_cast<char>(bodySize & 0x7F);
    return s + std::string(bodySize, '\xFF');  // sync-like bytes inside the tag must be skipped
}

std::string withXing(std::uint32_t frames) {
    std::string first = mp3Frames(kMpeg1Layer3At128k, 417, 1);
    std::string tag = "Xing";
    // The length is given because the text holds zero bytes; the flag bit 1 says that a frame
    // count follows.
    tag += std::string("\0\0\0\x01", 4);
    for (int shift = 24; shift >= 0; shift -= 8) tag += static_cast<char>((frames >> shift) & 0xFF);
    // The tag goes after the 4-byte header and the 32 bytes of side information of a stereo MPEG-1
    // frame. It overwrites as many bytes as it has, so the frame stays 417 long.
    first.replace(4 + 32, tag.size(), tag);
    return first + mp3Frames(kMpeg1Layer3At128k, 417, 3);  // fewer frames than the count says
}

std::string oggVorbis(std::uint32_t rate, std::uint64_t lastGranule) {
    std::string s = "OggS";
    // With the capture pattern these make the 28 bytes of a page header with one segment entry, so
    // the identification packet starts where a reader expects it.
    s += std::string(24, '\0');
    s += "\x01vorbis";
    put32(s, 0);
    s += '\x02';
    put32(s, rate);
    s += std::string(40, '\0');
    s += "OggS";
    s += '\0';
    s += '\x04';
    // The last page's granule position, 64 bits with the low half first, counts samples: 96000 at
    // 48000 Hz is 2 seconds.
    put32(s, static_cast<std::uint32_t>(lastGranule));
    put32(s, static_cast<std::uint32_t>(lastGranule >> 32));
    s += std::string(16, '\0');
    return s;
}

struct LengthCase {
    const char* name;
    std::string bytes;
    double seconds;  // negative: unknown
};

TEST(TrackLength, IsReadFromTheFileForEachFormat) {
    // The expected lengths are samples over sample rate: 100 frames of 1152 at 44100 Hz give about
    // 2.61 s. The Xing case has four frames in the file, about 0.1 s, but must answer for the 1000
    // it declares, about 26.1 s. The last WAV is cut at byte 36, just before its data chunk.
    const LengthCase cases[] = {
        {"wav mono 8 kHz", wav(1.25, 8000, 1), 1.25},
        {"wav stereo 44.1 kHz with extra chunk", wav(0.5, 44100, 2, true), 0.5},
        {"mpeg-1 layer III frames", mp3Frames(kMpeg1Layer3At128k, 417, 100), 100 * 1152 / 44100.0},
        {"mpeg-2 layer III frames", mp3Frames(kMpeg2Layer3At64k, 208, 50), 50 * 576 / 22050.0},
        {"frames after an ID3v2 tag, ID3v1 tag at the end",
         id3v2(300) + mp3Frames(kMpeg1Layer3At128k, 417, 40) + "TAG" + std::string(125, ' '),
         40 * 1152 / 44100.0},
        {"Xing frame count", withXing(1000), 1000 * 1152 / 44100.0},
        {"ogg vorbis", oggVorbis(48000, 96000), 2.0},
        {"text", "not a sound file at all", -1},
        {"empty", "", -1},
        {"wav without data", wav(0, 8000, 1).substr(0, 36), -1},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        // One neutral name for each format, so the format has to be told from the bytes and not
        // from the extension.
        const std::string path = dir.file("track.bin");
        writeFile(path, c.bytes);
        const double got = eng::trackLengthSeconds(path);
        if (c.seconds < 0) {
            EXPECT_LT(got, 0) << c.name;
        } else {
            EXPECT_NEAR(got, c.seconds, 1e-6) << c.name;
        }
    }
    EXPECT_LT(eng::trackLengthSeconds(dir.file("missing.mp3")), 0);
}

TEST(TrackLength, MatchesWhatARealEncoderWrote) {
    if (std::system("command -v sox >/dev/null && command -v lame >/dev/null") != 0) {
        GTEST_SKIP() << "sox and lame are needed to make the sample";
    }
    ScratchDir dir;
    for (const char* lameOptions : {"--cbr -b 128", "-V 4", "--cbr -b 64 --resample 22.05"}) {
        const std::string cmd = "sox -q -n -r 44100 -c 2 '" + dir.file("a.wav") +
                                "' synth 1.5 sine 440 && lame --quiet " + lameOptions + " '" +
                                dir.file("a.wav") + "' '" + dir.file("a.mp3") + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // The encoder adds its delay and padding: at most a few frames more than the input.
        const double got = eng::trackLengthSeconds(dir.file("a.mp3"));
        EXPECT_GE(got, 1.5) << lameOptions;
        EXPECT_LT(got, 1.6) << lameOptions;
        EXPECT_NEAR(eng::trackLengthSeconds(dir.file("a.wav")), 1.5, 1e-6);
    }
}

// Installs a tick clock, the scratch folder as the only search path, and restores both.
class SilentAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        services_.clock(std::make_unique<eng::TickClock>(eng::WallTime{5000, 0}))
            .searchPaths({dir_.path().string()});
        std::filesystem::create_directories(dir_.path() / "music");
        writeFile(dir_.file("music/one.wav"), wav(1.0, 8000, 1));
        writeFile(dir_.file("music/two.wav"), wav(0.5, 8000, 1));
        writeFile(dir_.file("hit.wav"), wav(0.1, 8000, 1));
    }
    // The cast holds because SetUp installed a TickClock; with another clock in place it would be
    // undefined.
    eng::TickClock& clock() { return static_cast<eng::TickClock&>(eng::clock()); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) clock().onTick();
    }

    ScratchDir dir_;
    // Made before SetUp installs the tick clock, so the timing tests hold only if the engine asks
    // for the current clock when it is used.
    std::unique_ptr<eng::Audio> audio_ = eng::makeSilentAudio();

  private:
    eng::PlatformScope services_;  // a tick clock and the scratch folder as the only search path
};

TEST_F(SilentAudioTest, ATrackPlaysForItsLengthOnTheProcessClock) {
    audio_->preloadBackgroundMusic("music/one.wav");
    audio_->playBackgroundMusic("music/one.wav", false);
    // Sixty ticks make a second, so the 1 s track is still on at 59 and over at exactly 60.
    ticks(59);
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
    ticks(1);
    EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
}

TEST_F(SilentAudioTest, PausedTimeDoesNotCountAndAPausedTrackStillPlays) {
    audio_->playBackgroundMusic("music/one.wav", false);
    ticks(30);
    audio_->pauseBackgroundMusic();
    // Ten seconds of pause that must not count: only 30 + 29 + 1 = 60 ticks are played.
    ticks(600);
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
    audio_->resumeBackgroundMusic();
    ticks(29);
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
    ticks(1);
    EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
    // Resuming a track that has ended does not bring it back.
    audio_->resumeBackgroundMusic();
    EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
}

TEST_F(SilentAudioTest, TwoTracksAlternateWhenEachOneEnds) {
    // What the game's per-frame music step does: start the other track when none is playing.
    std::vector<std::string> started;
    std::string next = "music/one.wav";
    // 240 frames, with the check before each tick: tracks start at frames 0, 60, 90, 150 and 180,
    // and the fifth ends at 240, when the loop is over.
    for (int frame = 0; frame < 60 * 4; ++frame) {
        if (!audio_->isBackgroundMusicPlaying()) {
            audio_->playBackgroundMusic(next, false);
            started.push_back(next);
            next = next == "music/one.wav" ? "music/two.wav" : "music/one.wav";
        }
        ticks(1);
    }
    // 1 s + 0.5 s + 1 s + 0.5 s + 1 s fills four seconds.
    const std::vector<std::string> expected = {"music/one.wav", "music/two.wav", "music/one.wav",
                                               "music/two.wav", "music/one.wav"};
    EXPECT_EQ(started, expected);
}

TEST_F(SilentAudioTest, ALoopingTrackPlaysUntilStopped) {
    audio_->playBackgroundMusic("music/two.wav", true);
    ticks(600);
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
    audio_->stopBackgroundMusic();
    EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
}

TEST_F(SilentAudioTest, MissingFilesAreSilentWithOneLogLinePerName) {
    LogRecorder logs;
    // Preloading and playing by the same name, three times over, still make one line; the engine
    // then plays a file that exists.
    for (int i = 0; i < 3; ++i) {
        audio_->preloadEffect("sound/none.mp3");
        EXPECT_EQ(audio_->playEffect("sound/none.mp3"), 0u);
        audio_->playBackgroundMusic("music/none.mp3", false);
        EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
    }
    EXPECT_EQ(logs.countContaining("sound/none.mp3"), 1u);
    EXPECT_EQ(logs.countContaining("music/none.mp3"), 1u);
    EXPECT_NE(audio_->playEffect("hit.wav"), 0u);
}

TEST_F(SilentAudioTest, ATrackOfUnknownLengthPlaysUntilStopped) {
    writeFile(dir_.file("music/odd.mp3"), "no frames here");
    audio_->playBackgroundMusic("music/odd.mp3", false);
    // A negative length must not be read as already over: after 100 seconds' worth of ticks the
    // track still counts as playing.
    ticks(6000);
    EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
}

TEST(AudioVolumes, AreKeptWithinZeroAndOne) {
    auto audio = eng::makeSilentAudio();
    const std::pair<float, float> cases[] = {{0.8f, 0.8f}, {0.4f, 0.4f}, {-1.0f, 0.0f}, {3.0f, 1.0f}};
    for (const auto& [set, expected] : cases) {
        audio->setEffectsVolume(set);
        audio->setBackgroundMusicVolume(set);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), expected);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), expected);
    }
}

// What the mixer's 16-bit sum holds: `sounds` decaying 200 Hz hits of `peak` (fraction of full
// scale) that start 5 ms apart, each added at `level` and saturated like SDL_mixer's sum.
std::vector<std::int16_t> mixedHits(int sounds, float peak, float level, int frames) {
    std::vector<std::int16_t> mix(static_cast<std::size_t>(frames) * 2, 0);
    for (int s = 0; s < sounds; ++s) {
        // 220 frames are 5 ms, about one period of 200 Hz, so the hits overlap nearly in phase and
        // their peaks add up.
        for (int f = s * 220; f < frames; ++f) {
            const float t = static_cast<float>(f - s * 220) / 44100.0f;
            const float v = peak * level * std::exp(-t / 0.08f) * std::sin(2.0f * 3.14159265f * 200.0f * t);
            for (int c = 0; c < 2; ++c) {
                auto& out = mix[static_cast<std::size_t>(f) * 2 + static_cast<std::size_t>(c)];
                // Clamped after each sound, not once at the end, as a mixer adding into a 16-bit
                // buffer does; it also keeps the cast within range.
                out = static_cast<std::int16_t>(std::clamp(out + v * 32768.0f, -32768.0f, 32767.0f));
            }
        }
    }
    return mix;
}

int samplesAtFullScale(const std::vector<std::int16_t>& mix) {
    return static_cast<int>(
        std::count_if(mix.begin(), mix.end(), [](std::int16_t v) { return v >= 32767 || v <= -32767; }));
}

int peakOf(const std::vector<std::int16_t>& mix) {
    int peak = 0;
    // Widened to int before abs, since 32768, the size of the lowest sample, does not fit a signed
    // 16-bit value.
    for (const std::int16_t v : mix) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // old_ stays empty when the variable was not set, so the destructor removes it instead of
        // leaving an empty string.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the scope; the literals used here do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(SilentAudioTest, TheGamesLoudestHitsPlayedTogetherThroughTheMixerDoNotClip) {
    eng::files().addSearchPath(ZARVOK_TEST_RESOURCES);
    if (!eng::files().exists("sound/hit_dokan.mp3")) GTEST_SKIP() << "the game's sounds are not generated";
    // SDL's "disk" driver writes what the device would play into a file, in real time.
    const std::string out = dir_.file("mix.raw");
    std::vector<std::int16_t> played;
    {
        // The variables must be set before the mixer opens SDL's audio. The mixer is declared
        // after them and so goes first, which ends the recording before the file is read below.
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", out);
        auto mixer = eng::makeMixerAudio();
        if (!mixer) GTEST_SKIP() << "SDL has no disk audio driver here";
        mixer->setEffectsVolume(1.0f);
        for (const char* hit : {"sound/hit_dokan.mp3", "sound/hit_bachin.mp3", "sound/hit_gatsun.mp3",
                                "sound/hit_dosh.mp3", "sound/ahhh2.mp3"})
            EXPECT_NE(mixer->playEffect(hit), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    std::ifstream in(out, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    played.resize(bytes.size() / sizeof(std::int16_t));
    std::memcpy(played.data(), bytes.data(), played.size() * sizeof(std::int16_t));
    // An almost empty recording would pass the clipping check without proving anything.
    ASSERT_GT(played.size(), 44100u / 4) << "the driver wrote too little to judge";
    EXPECT_EQ(samplesAtFullScale(played), 0);
    EXPECT_GT(peakOf(played), 32768 / 2) << "the hits are heard at a healthy level";
}

TEST(MixLimiter, OverlappingLoudHitsStayUnderTheCeilingWhereAPlainSumClips) {
    constexpr int kFrames = 44100 / 2;
    // Three hits at 0.7 of full scale: added at full level they clip ...
    EXPECT_GT(samplesAtFullScale(mixedHits(3, 0.7f, 1.0f, kFrames)), 100);
    // ... added at a quarter and limited they keep under the ceiling.
    std::vector<std::int16_t> mix = mixedHits(3, 0.7f, 0.25f, kFrames);
    // The gain of 4 makes up for the level of 0.25: three hits sum to at most 0.7 * 0.25 * 3 =
    // 0.525 of full scale, which does not clip, and only then grow past the ceiling for the
    // limiter to hold.
    eng::MixLimiter limiter(4.0f, 0.94f, 44100, 0.15f);
    limiter.process(mix.data(), kFrames, 2);
    EXPECT_EQ(samplesAtFullScale(mix), 0);
    // 0.94 * 32768 is 30801.9, cut to 30801; the 1 on top allows for rounding.
    EXPECT_LE(peakOf(mix), static_cast<int>(0.94f * 32768.0f) + 1);
    EXPECT_GT(peakOf(mix), static_cast<int>(0.85f * 32768.0f)) << "the loud passage stays loud";
}

TEST(MixLimiter, AQuietMixComesBackAtItsFullLevelAndTheGainRecoversAfterALoudOne) {
    eng::MixLimiter limiter(4.0f, 0.94f, 44100, 0.15f);
    // Three stereo frames. The largest, 7000 * 4 = 28000, stays below the ceiling of 30801, so the
    // result is exactly four times the input.
    std::vector<std::int16_t> quiet = {1000, -1000, 2500, -2500, 0, 7000};
    limiter.process(quiet.data(), 3, 2);
    EXPECT_EQ(quiet, (std::vector<std::int16_t>{4000, -4000, 10000, -10000, 0, 28000}));

    std::vector<std::int16_t> loud = mixedHits(4, 0.9f, 0.25f, 4410);
    // The same limiter goes on, so its gain state carries over. reduction() is near 1 when nothing
    // is held back and falls as it limits.
    limiter.process(loud.data(), 4410, 2);
    EXPECT_LT(limiter.reduction(), 0.8f) << "four loud hits are limited";
    std::vector<std::int16_t> silence(44100 * 2, 0);
    limiter.process(silence.data(), 44100, 2);  // a second: more than six release times
    EXPECT_GT(limiter.reduction(), 0.99f);
}

TEST_F(SilentAudioTest, DeviceAudioOnTheDummyDriverIsSilentAndFollowsTheClock) {
    auto audio = eng::makeDeviceAudio();
    audio->playBackgroundMusic("music/two.wav", false);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // The half-second track is over after 30 ticks, with no waiting in real time.
    ticks(30);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(SilentAudioTest, MixerEnginePlaysStopsPausesAndReportsMissingFiles) {
    auto mixer = eng::makeMixerAudio();
    if (!mixer) GTEST_SKIP() << "SDL_mixer cannot open even the dummy driver here";
    LogRecorder logs;
    mixer->setEffectsVolume(0.8f);
    mixer->preloadEffect("hit.wav");
    EXPECT_NE(mixer->playEffect("hit.wav", false, 1.0f, -0.5f, 0.5f), 0u);
    EXPECT_NE(mixer->playEffect("hit.wav", true, 1.5f, 1.0f, 1.0f), 0u);
    EXPECT_EQ(mixer->playEffect("sound/none.mp3"), 0u);
    EXPECT_EQ(mixer->playEffect("sound/none.mp3"), 0u);
    EXPECT_EQ(logs.countContaining("sound/none.mp3"), 1u);
    mixer->stopAllEffects();

    mixer->playBackgroundMusic("music/one.wav", false);
    EXPECT_TRUE(mixer->isBackgroundMusicPlaying());
    mixer->pauseBackgroundMusic();
    // A paused track counts as playing, as with the silent engine; code that starts a new track
    // when none plays depends on it.
    EXPECT_TRUE(mixer->isBackgroundMusicPlaying());
    mixer->resumeBackgroundMusic();
    mixer->stopBackgroundMusic(true);
    EXPECT_FALSE(mixer->isBackgroundMusicPlaying());
    mixer->playBackgroundMusic("music/none.mp3", false);
    EXPECT_FALSE(mixer->isBackgroundMusicPlaying());

    // The game's own MP3 files decode.
    eng::files().addSearchPath(ZARVOK_TEST_RESOURCES);
    // Only the rest is skipped; the checks above have already run.
    if (!eng::files().exists("music/zarvok_music01.mp3"))
        GTEST_SKIP() << "the game's sounds are not generated";
    mixer->playBackgroundMusic("music/zarvok_music01.mp3", false);
    EXPECT_TRUE(mixer->isBackgroundMusicPlaying());
    EXPECT_NE(mixer->playEffect("sound/Guard.mp3"), 0u);
    EXPECT_EQ(logs.countContaining("zarvok_music01"), 0u);
}

}  // namespace
