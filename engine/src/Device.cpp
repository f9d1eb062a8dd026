// Device facts on the desktop: the language from the locale environment, the accelerometer switch,
// the stored fullscreen switch.
#include "eng/Device.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "eng/Settings.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace eng {
namespace {

// Answers what the engine asks about the desktop it runs on. The language is worked out afresh on
// each call, from an override held in memory or else from the environment, so a changed override
// takes effect at once. The accelerometer switch is a flag in memory that starts off in each run,
// while the fullscreen switch goes through the settings and is flushed on each change.
std::optional<Language>& languageOverride() {
    static std::optional<Language> value;
    return value;
}

bool& accelerometerSwitch() {
    static bool on = false;
    return on;
}

// "ja_JP.UTF-8" -> "ja"; "C", "POSIX" and "" name no language.
std::string languagePart(const char* locale) {
    std::string code;
    // A hyphen ends the code too, so "pt-BR" gives "pt". Folding to lower case lets "C" match the
    // "c" tested in currentLanguage.
    for (const char* p = locale; *p != '\0' && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p) {
        code += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    }
    return code;
}

struct LanguageCode {
    const char* iso;
    Language language;
};
constexpr LanguageCode kLanguages[] = {
    {"en", Language::English},  {"zh", Language::Chinese},   {"fr", Language::French},
    {"it", Language::Italian},  {"de", Language::German},    {"es", Language::Spanish},
    {"nl", Language::Dutch},    {"ru", Language::Russian},   {"ko", Language::Korean},
    {"ja", Language::Japanese}, {"hu", Language::Hungarian}, {"pt", Language::Portuguese},
    {"ar", Language::Arabic},
};

}  // namespace

Language currentLanguage() {
    if (languageOverride()) return *languageOverride();
    // POSIX precedence: the first of these that is set and not empty decides.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        const std::string code = languagePart(value);
        if (code == "c" || code == "posix") return Language::English;
        for (const auto& entry : kLanguages) {
            if (code == entry.iso) return entry.language;
        }
        // A variable that is set decides even when its language is not in the table: with
        // LC_ALL="sv_SE" the answer is Other, and LANG is not tried.
        return Language::Other;
    }
    return Language::English;
}

void setLanguageOverride(Language language) {
    languageOverride() = language;
}

void clearLanguageOverride() {
    languageOverride().reset();
}

void setAccelerometerEnabled(bool on) {
    accelerometerSwitch() = on;
}

bool isAccelerometerEnabled() {
    return accelerometerSwitch();
}

bool isFullscreen() {
    return settings().getBool(kFullscreenKey, false);
}

void setFullscreen(bool on) {
    settings().setBool(kFullscreenKey, on);
    settings().flush();
}

void returnFreedMemory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

}  // namespace eng
