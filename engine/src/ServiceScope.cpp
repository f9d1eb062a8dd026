// The scope that installs and restores the engine's process-wide services. It needs no platform
// library: the platform is one more slot (eng/PlatformScope.h fills it with the desktop one).
#include "eng/Services.h"

#include <vector>

#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Credentials.h"
#include "eng/Files.h"
#include "eng/Platform.h"
#include "eng/Random.h"
#include "eng/Renderer.h"
#include "eng/Settings.h"

namespace eng {

// What was installed before the scope set each slot, and the order in which the slots were first
// set (restored in reverse).
struct ServiceScope::Saved {
    enum class Slot { Platform, Audio, Clock, Random, SearchPaths, Settings, Credentials, Renderer, Text };
    std::vector<Slot> order;
    std::unique_ptr<PlatformServices> platform;
    std::unique_ptr<Audio> audio;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Random> random;
    std::vector<std::string> searchPaths;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Credentials> credentials;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<TextRasterizer> text;

    bool first(Slot slot) {
        for (const Slot s : order) {
            if (s == slot) return false;
        }
        order.push_back(slot);
        return true;
    }
    // Keeps `previous` only when this is the first time the scope sets the slot.
    template <class T>
    void keep(Slot slot, std::unique_ptr<T>& kept, std::unique_ptr<T> previous) {
        if (first(slot)) kept = std::move(previous);
    }
};

ServiceScope::ServiceScope() : saved_(std::make_unique<Saved>()) {}

ServiceScope::~ServiceScope() {
    using Slot = Saved::Slot;
    Saved& s = *saved_;
    for (auto it = s.order.rbegin(); it != s.order.rend(); ++it) {
        switch (*it) {
            case Slot::Platform:
                setPlatformServices(std::move(s.platform));
                break;
            case Slot::Audio:
                setAudio(std::move(s.audio));
                break;
            case Slot::Clock:
                setClock(std::move(s.clock));
                break;
            case Slot::Random:
                setRandom(std::move(s.random));
                break;
            case Slot::SearchPaths:
                files().clearSearchPaths();
                for (const auto& dir : s.searchPaths) files().addSearchPath(dir);
                break;
            case Slot::Settings:
                setSettings(std::move(s.settings));
                break;
            case Slot::Credentials:
                setCredentials(std::move(s.credentials));
                break;
            case Slot::Renderer:
                setRenderer(std::move(s.renderer));
                break;
            case Slot::Text:
                setTextRasterizer(std::move(s.text));
                break;
        }
    }
}

ServiceScope& ServiceScope::platform(std::unique_ptr<PlatformServices> p) {
    saved_->keep(Saved::Slot::Platform, saved_->platform, setPlatformServices(std::move(p)));
    // A rasterizer keeps the faces it opened, also its failures: start one of this platform.
    return textRasterizer(nullptr);
}

ServiceScope& ServiceScope::audio(std::unique_ptr<Audio> a) {
    saved_->keep(Saved::Slot::Audio, saved_->audio, setAudio(std::move(a)));
    return *this;
}

ServiceScope& ServiceScope::clock(std::unique_ptr<Clock> c) {
    saved_->keep(Saved::Slot::Clock, saved_->clock, setClock(std::move(c)));
    return *this;
}

ServiceScope& ServiceScope::random(std::unique_ptr<Random> r) {
    saved_->keep(Saved::Slot::Random, saved_->random, setRandom(std::move(r)));
    return *this;
}

ServiceScope& ServiceScope::searchPaths(const std::vector<std::string>& dirs) {
    if (saved_->first(Saved::Slot::SearchPaths)) saved_->searchPaths = files().searchPaths();
    files().clearSearchPaths();
    for (const auto& dir : dirs) files().addSearchPath(dir);
    return *this;
}

ServiceScope& ServiceScope::settings(std::unique_ptr<Settings> s) {
    saved_->keep(Saved::Slot::Settings, saved_->settings, setSettings(std::move(s)));
    return *this;
}

ServiceScope& ServiceScope::credentials(std::unique_ptr<Credentials> c) {
    saved_->keep(Saved::Slot::Credentials, saved_->credentials, setCredentials(std::move(c)));
    return *this;
}

ServiceScope& ServiceScope::renderer(std::unique_ptr<Renderer> r) {
    saved_->keep(Saved::Slot::Renderer, saved_->renderer, setRenderer(std::move(r)));
    return *this;
}

ServiceScope& ServiceScope::textRasterizer(std::unique_ptr<TextRasterizer> t) {
    saved_->keep(Saved::Slot::Text, saved_->text, setTextRasterizer(std::move(t)));
    return *this;
}

}  // namespace eng
