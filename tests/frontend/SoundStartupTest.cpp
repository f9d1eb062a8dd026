// Tests of the sound setting, the music alternation on the silent audio engine (whose tracks end
// on the test clock) and the start-up sequence with its background and foreground handlers.
#include <optional>

#include "AppDelegate.h"
#include "FrontendTestSupport.h"
#include "SceneSelect.h"
#include "SceneTitle.h"

using frontendtest::FrontendTest;

namespace {

// Checks how GameManager's sound switch and two volume percentages reach the audio engine, and
// what AppDelegate does with them at launch. The engine takes fractions, so a stored 55 is heard
// as 0.55, and with the switch off both channels stand at 0 while the percentages are kept. Music
// is not looped: when the clock passes the end of a track, the next tick starts the other one. The
// constant, one hour in microseconds, moves the test clock beyond the end of a track.
constexpr std::int64_t kLongerThanAnyTrack = 3600LL * 1000000;

class SoundTest : public FrontendTest {};

TEST_F(SoundTest, TheMenuKeyTogglesTheStoredSoundSettingOnTitleAndSelect) {
    for (const bool onTitle : {true, false}) {
        SCOPED_TRACE(onTitle ? "title" : "select");
        restart();
        run(onTitle ? SceneTitle::createScene() : SceneSelect::createScene());
        EXPECT_TRUE(gm().soundMode) << "a fresh store reads as sound on";
        keyRelease(eng::KeyCode::Menu);
        openSettings();  // what was stored reached the disk at once
        // The default is the opposite of the expected value, here and after the second key press,
        // so a missing key fails the check.
        EXPECT_FALSE(eng::settings().getBool("SoundMode", true));
        EXPECT_FALSE(gm().soundMode);
        EXPECT_EQ(eng::audio().getBackgroundMusicVolume(), 0.0f);
        EXPECT_EQ(eng::audio().getEffectsVolume(), 0.0f);
        keyRelease(eng::KeyCode::Menu);
        openSettings();
        EXPECT_TRUE(eng::settings().getBool("SoundMode", false));
        EXPECT_FLOAT_EQ(eng::audio().getBackgroundMusicVolume(), 0.4f);
        EXPECT_FLOAT_EQ(eng::audio().getEffectsVolume(), 0.8f);
        // The next pass expects a fresh store again, so the stored value must go.
        eng::settings().remove("SoundMode");
    }
}

TEST_F(SoundTest, WhenATrackEndsTheNextFrameStartsTheOtherOneAndSceneChangesDoNotInterrupt) {
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_EQ(audio_->playedMusic, std::vector<std::string>{"music/zarvok_music01.mp3"});
    ASSERT_TRUE(eng::audio().isBackgroundMusicPlaying()) << "the generated track must exist";
    ticks(10);
    EXPECT_EQ(audio_->playedMusic.size(), 1u);

    director().replaceScene(SceneSelect::createScene());
    ticks(2);
    EXPECT_EQ(audio_->playedMusic.size(), 1u) << "a scene change keeps the track playing";

    const std::vector<std::string> expected = {"music/zarvok_music01.mp3", "music/zarvok_music02.mp3",
                                               "music/zarvok_music01.mp3", "music/zarvok_music02.mp3"};
    // n is the number of tracks started so far, and launch has already started the first. For n =
    // 2 the clock passes the end of track 1, the tick starts track 2 and the list holds the first
    // two names.
    for (std::size_t n = 2; n <= expected.size(); ++n) {
        clock_->advanceMicros(kLongerThanAnyTrack);
        ticks(1);
        EXPECT_EQ(audio_->playedMusic, std::vector<std::string>(expected.begin(), expected.begin() + n));
        EXPECT_EQ(gm().musicTrack, n % 2 == 0 ? 2 : 1);
    }
    // A looped track would never end, and the change to the other one depends on the end.
    EXPECT_FALSE(audio_->musicLooped);
}

TEST_F(SoundTest, StartUpSetsTheDisplayPreloadsInOrderAndShowsTheTitleBeforeReadingTheEffects) {
    AppDelegate app;
    const eng::SurfaceAttributes a = app.surfaceAttributes();
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // of its arguments.
    EXPECT_EQ((std::vector<int>{a.red, a.green, a.blue, a.alpha, a.depth, a.stencil}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(app.viewName(), "zarvok02a");
    EXPECT_EQ(director().getDesignSize(), eng::Size(800, 480));
    EXPECT_DOUBLE_EQ(director().getAnimationInterval(), 1.0 / 60);
    EXPECT_FLOAT_EQ(eng::audio().getEffectsVolume(), 0.8f);
    EXPECT_FLOAT_EQ(eng::audio().getBackgroundMusicVolume(), 0.4f);
    const std::vector<std::string> effects = {
        "sound/ahhh2.mp3",     "sound/shu.mp3",      "sound/furi_punch.mp3", "sound/furi_kick.mp3",
        "sound/switch.mp3",    "sound/hit_dosh.mp3", "sound/hit_gatsun.mp3", "sound/hit_bachin.mp3",
        "sound/hit_dokan.mp3", "sound/Guard.mp3"};
    // Unlike the effects, both music files are preloaded during launch itself.
    EXPECT_EQ(audio_->preloadedMusic,
              (std::vector<std::string>{"music/zarvok_music01.mp3", "music/zarvok_music02.mp3"}));
    EXPECT_NE(SceneTitle::from(running()), nullptr);
    // The first frame (a window draws it before any tick) waits for no effect.
    EXPECT_TRUE(audio_->preloadedEffects.empty());
    ticks(1);
    EXPECT_EQ(audio_->preloadedEffects, effects);
    ticks(1);
    EXPECT_EQ(audio_->preloadedEffects, effects) << "the effects are read once";
}

TEST_F(SoundTest, AFightOpenedAtStartUpHasItsEffectsBeforeItsFirstFrame) {
    AppDelegate app;
    // With this option launch preloads the ten effects itself, before a tick; on the way to the
    // title they wait for the first one.
    app.setOptions({{"fight", "1"}});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(audio_->preloadedEffects.size(), 10u);
}

TEST_F(SoundTest, StartingWithSoundOffKeepsBothChannelsSilent) {
    // Stored before launch, so it is the launch that has to apply the switch.
    eng::settings().setBool("SoundMode", false);
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(eng::audio().getEffectsVolume(), 0.0f);
    EXPECT_EQ(eng::audio().getBackgroundMusicVolume(), 0.0f);
}

TEST_F(SoundTest, StoredVolumesSetBothChannelsAndTheSoundSwitchStillMutesThem) {
    struct Case {
        const char* what;
        std::optional<int> music, effects;  // stored percentages, or none stored
        float musicVolume, effectsVolume;
    };
    // Without stored values the defaults are 40 and 80 percent. Values outside 0 to 100 are
    // clamped: 150 gives 1.0 and -5 gives 0.0.
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, 0.4f, 0.8f},
        {"both stored", 70, 25, 0.7f, 0.25f},
        {"out of range", 150, -5, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one store, so values of the case before must be removed.
        eng::settings().remove("MusicVolume");
        eng::settings().remove("EffectsVolume");
        if (c.music) eng::settings().setInt("MusicVolume", *c.music);
        if (c.effects) eng::settings().setInt("EffectsVolume", *c.effects);
        AppDelegate app;
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_FLOAT_EQ(eng::audio().getBackgroundMusicVolume(), c.musicVolume);
        EXPECT_FLOAT_EQ(eng::audio().getEffectsVolume(), c.effectsVolume);
        // Off mutes both channels; on brings back the case's own volume instead of a default, and
        // leaves the sound on for the next case.
        gm().switchSoundMode();
        EXPECT_EQ(eng::audio().getBackgroundMusicVolume(), 0.0f);
        EXPECT_EQ(eng::audio().getEffectsVolume(), 0.0f);
        gm().switchSoundMode();
        EXPECT_FLOAT_EQ(eng::audio().getBackgroundMusicVolume(), c.musicVolume);
    }
}

TEST_F(SoundTest, ChangingAVolumeStoresItAndAppliesItAtOnceUnlessTheSoundIsOff) {
    gm().setMusicVolume(55);
    gm().setEffectsVolume(30);
    openSettings();  // what was stored reached the disk at once
    EXPECT_EQ(eng::settings().getInt("MusicVolume", -1), 55);
    EXPECT_EQ(eng::settings().getInt("EffectsVolume", -1), 30);
    EXPECT_FLOAT_EQ(eng::audio().getBackgroundMusicVolume(), 0.55f);
    EXPECT_FLOAT_EQ(eng::audio().getEffectsVolume(), 0.3f);
    gm().switchSoundMode();
    // Set while the sound is off: 90 is stored but the channel stays at 0 until the switch goes on
    // again, which then gives 0.9.
    gm().setMusicVolume(90);
    EXPECT_EQ(eng::audio().getBackgroundMusicVolume(), 0.0f) << "sound off stays silent";
    EXPECT_EQ(gm().musicVolume(), 90);
    gm().switchSoundMode();
    EXPECT_FLOAT_EQ(eng::audio().getBackgroundMusicVolume(), 0.9f);
}

TEST_F(SoundTest, GoingToTheBackgroundPausesTheFrameLoopAndTheMusicUntilTheReturn) {
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    app.applicationDidEnterBackground();
    EXPECT_FALSE(director().isAnimating());
    // A paused track does not run out, however long the game stays in the background.
    clock_->advanceMicros(kLongerThanAnyTrack);
    EXPECT_TRUE(eng::audio().isBackgroundMusicPlaying());
    app.applicationWillEnterForeground();
    EXPECT_TRUE(director().isAnimating());
    // This tick is where a next track would start if the hour spent in the background had counted.
    ticks(1);
    EXPECT_EQ(audio_->playedMusic.size(), 1u) << "the paused track resumes instead of the next one starting";
    EXPECT_TRUE(eng::audio().isBackgroundMusicPlaying());
}

}  // namespace
