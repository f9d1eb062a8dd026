// The game's start-up: display, audio volumes, preloads, the first music track and the first
// scene; the background and foreground handlers pause and resume the frame loop and the music.
#include "AppDelegate.h"

#include "FightOptions.h"
#include "GameManager.h"
#include "SceneFighting.h"
#include "SceneRouter.h"
#include "eng/Audio.h"
#include "eng/Director.h"
#include "eng/Settings.h"

#include <filesystem>

namespace {
const char* const kEffects[] = {
    "sound/ahhh2.mp3",     "sound/shu.mp3",      "sound/furi_punch.mp3", "sound/furi_kick.mp3",
    "sound/switch.mp3",    "sound/hit_dosh.mp3", "sound/hit_gatsun.mp3", "sound/hit_bachin.mp3",
    "sound/hit_dokan.mp3", "sound/Guard.mp3",
};
const char* const kMusic[] = {"music/zarvok_music01.mp3", "music/zarvok_music02.mp3"};
}  // namespace

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

eng::SurfaceAttributes AppDelegate::surfaceAttributes() {
    eng::SurfaceAttributes a;
    a.red = a.green = a.blue = a.alpha = 8;
    a.depth = 24;
    a.stencil = 8;
    return a;
}

bool AppDelegate::applicationDidFinishLaunching() {
    auto& director = eng::Director::getInstance();
    setViewName("zarvok02a");
    director.setDisplayStats(false);
    director.setAnimationInterval(1.0 / 60);
    director.setDesignResolution(800, 480, eng::ResolutionPolicy::ShowAll);

    // Reading the shared state creates it on first use and loads the stored sound setting, which
    // with the stored volumes decides the two channels' levels (silence with sound off).
    GameManager* gm = GameManager::getInstance();
    gm->applySoundVolumes();
    // The web service's address and key: online.conf beside the settings, the environment, then
    // the command line.
    gm->onlineConfig = OnlineConfig::load(
        std::filesystem::path(eng::settings().filePath()).parent_path().string(), options());
    eng::Audio& audio = eng::audio();
    for (const char* effect : kEffects) audio.preloadEffect(effect);
    for (const char* track : kMusic) audio.preloadBackgroundMusic(track);
    if (audio.isBackgroundMusicPlaying()) audio.stopBackgroundMusic(false);
    audio.playBackgroundMusic(gm->musicTrack == 1 ? kMusic[0] : kMusic[1], false);

    // Development and tests: --fight opens a fight directly.
    if (FightOptions::apply(options())) {
        SceneRouter::start(SceneRouter::Destination::Fight);
        return true;
    }
    SceneRouter::start(SceneRouter::Destination::Title);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    // A fight pauses as if Pause had been touched: the match clock reads the wall clock, so time
    // away would otherwise be taken off the match.
    if (SceneFighting* fight = SceneFighting::running()) fight->pauseForBackground();
    eng::Director::getInstance().stopAnimation();
    eng::audio().pauseBackgroundMusic();
}

void AppDelegate::applicationWillEnterForeground() {
    eng::Director::getInstance().startAnimation();
    eng::audio().resumeBackgroundMusic();
}
