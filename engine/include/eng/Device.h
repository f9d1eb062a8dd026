// Device facts and switches: the language, the accelerometer, the window's fullscreen switch, and
// handing freed memory back to the system.
#pragma once

namespace eng {

// Language codes as the game expects them: 0 English, 1 Chinese, 2 French, 3 Italian, 4 German,
// 5 Spanish, 6 Dutch, 7 Russian, 8 Korean, 9 Japanese, 10 Hungarian, 11 Portuguese, 12 Arabic, ...
enum class Language {
    English = 0,
    Chinese,
    French,
    Italian,
    German,
    Spanish,
    Dutch,
    Russian,
    Korean,
    Japanese,
    Hungarian,
    Portuguese,
    Arabic,
    Other
};

// On the desktop: from LC_ALL, LC_MESSAGES or LANG ("ja_JP.UTF-8" -> Japanese). Tests may override.
Language currentLanguage();
void setLanguageOverride(Language language);
void clearLanguageOverride();

// The desktop has no accelerometer: the switch is kept, no reading ever arrives.
void setAccelerometerEnabled(bool on);
bool isAccelerometerEnabled();

// Fullscreen, kept in the settings store under kFullscreenKey. The window host shows the window
// that way from the start, follows every change at the next frame and flips it on F11 and
// Alt+Return; a headless run only keeps the setting.
inline constexpr const char* kFullscreenKey = "fullscreen";
bool isFullscreen();
void setFullscreen(bool on);

// Gives the memory the allocator keeps free back to the system (glibc's malloc_trim; nothing
// elsewhere). It walks the heap, a few milliseconds at most: call it once after a large build is
// done (a scene's), between frames, not in every frame.
void returnFreedMemory();

}  // namespace eng
