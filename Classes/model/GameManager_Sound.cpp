// The stored sound settings (the switch and the two volumes), the option that tones down flashes,
// and the endless alternation of the two background-music tracks.
#include "GameManager.h"

#include <algorithm>

#include "eng/Audio.h"
#include "eng/Settings.h"

namespace {
const char* const kSoundModeKey = "SoundMode";
const char* const kTrackFiles[2] = {"music/zarvok_music01.mp3", "music/zarvok_music02.mp3"};
// Volumes in percent with sound on; sound off mutes both channels.
const char* const kMusicVolumeKey = "MusicVolume";
const char* const kEffectsVolumeKey = "EffectsVolume";
const char* const kReduceFlashesKey = "ReduceFlashes";
constexpr int kDefaultMusicVolume = 40;
constexpr int kDefaultEffectsVolume = 80;

int storedPercent(const char* key, int fallback) {
    return std::clamp(eng::settings().getInt(key, fallback), 0, 100);
}

void storePercent(const char* key, int percent) {
    eng::settings().setInt(key, std::clamp(percent, 0, 100));
    eng::settings().flush();
}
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

int GameManager::musicVolume() const {
    return storedPercent(kMusicVolumeKey, kDefaultMusicVolume);
}

int GameManager::effectsVolume() const {
    return storedPercent(kEffectsVolumeKey, kDefaultEffectsVolume);
}

void GameManager::setMusicVolume(int percent) {
    storePercent(kMusicVolumeKey, percent);
    applySoundVolumes();
}

void GameManager::setEffectsVolume(int percent) {
    storePercent(kEffectsVolumeKey, percent);
    applySoundVolumes();
}

bool GameManager::reduceFlashes() const {
    return eng::settings().getBool(kReduceFlashesKey, false);
}

void GameManager::setReduceFlashes(bool on) {
    eng::settings().setBool(kReduceFlashesKey, on);
    eng::settings().flush();
}

void GameManager::applySoundVolumes() {
    eng::Audio& audio = eng::audio();
    audio.setBackgroundMusicVolume(soundMode ? static_cast<float>(musicVolume()) / 100.0f : 0.0f);
    audio.setEffectsVolume(soundMode ? static_cast<float>(effectsVolume()) / 100.0f : 0.0f);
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
