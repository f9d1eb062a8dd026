// The stored sound setting and the endless alternation of the two background-music tracks.
#include "GameManager.h"

#include "eng/Audio.h"
#include "eng/Settings.h"

namespace {
const char* const kSoundModeKey = "SoundMode";
const char* const kTrackFiles[2] = {"music/zarvok_music01.mp3", "music/zarvok_music02.mp3"};
// Volumes with sound on; sound off mutes both channels.
constexpr float kMusicVolume = 0.4f;
constexpr float kEffectsVolume = 0.8f;
}  // namespace

void GameManager::loadSoundMode() {
    soundMode = eng::settings().getBool(kSoundModeKey, true);
}

void GameManager::switchSoundMode() {
    soundMode = !soundMode;
    eng::settings().setBool(kSoundModeKey, soundMode);
    eng::settings().flush();
    applySoundVolumes();
}

void GameManager::applySoundVolumes() {
    eng::Audio& audio = eng::audio();
    audio.setBackgroundMusicVolume(soundMode ? kMusicVolume : 0.0f);
    audio.setEffectsVolume(soundMode ? kEffectsVolume : 0.0f);
}

// Called once per frame by the title, select and fight scenes: when the track that was started last
// has ended, the other one starts (once, without looping).
void GameManager::changeBackgroundMusic() {
    eng::Audio& audio = eng::audio();
    if (audio.isBackgroundMusicPlaying()) return;
    if (musicTrack == 1) {
        audio.playBackgroundMusic(kTrackFiles[1], false);
        musicTrack = 2;
    } else if (musicTrack == 2) {
        audio.playBackgroundMusic(kTrackFiles[0], false);
        musicTrack = 1;
    }
}
