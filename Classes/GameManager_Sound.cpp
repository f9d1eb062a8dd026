// The stored sound setting. (Music and the setting's toggle live here too.)
#include "GameManager.h"

#include "eng/Settings.h"

void GameManager::loadSoundMode() { soundMode = eng::settings().getBool("SoundMode", true); }
