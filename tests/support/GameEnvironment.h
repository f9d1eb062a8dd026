// One case's world for the game's tests, shared by the fixture bases of the model, content, lab,
// scene and front-end tests: a service scope (bare, or with the desktop platform where pictures and
// fonts are needed), a tick clock, a settings store in a scratch folder, the asset folders, a reset
// director at the design size and a fresh shared game state. A fixture builds one in SetUp and
// drops it in TearDown; it takes everything down in the reverse order and removes the folder.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GameManager.h"
#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/Services.h"
#include "eng/Settings.h"

namespace testenv {

inline constexpr eng::WallTime kClockStart{1700000000, 0};

class GameEnvironment {
  public:
    // Takes over `services`: an eng::ServiceScope where nothing is drawn, an eng::PlatformScope
    // where pictures are decoded or text is measured. The shared game state starts fresh.
    explicit GameEnvironment(std::unique_ptr<eng::ServiceScope> services) : services_(std::move(services)) {
        GameManager::resetForTests();
    }
    ~GameEnvironment() {
        if (directorReset_) eng::Director::getInstance().reset();
        GameManager::resetForTests();
        clock_ = nullptr;
        services_.reset();
        if (!scratch_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_, ignored);
        }
    }
    GameEnvironment(const GameEnvironment&) = delete;
    GameEnvironment& operator=(const GameEnvironment&) = delete;

    eng::ServiceScope& services() { return *services_; }
    GameManager& game() { return *GameManager::getInstance(); }

    // Installs a clock that moves only when ticked (1/60 s a tick), from `start`.
    eng::TickClock& tickClock(eng::WallTime start = kClockStart) {
        auto clock = std::make_unique<eng::TickClock>(start);
        clock_ = clock.get();
        services_->clock(std::move(clock));
        return *clock_;
    }
    eng::TickClock* clock() const { return clock_; }

    // A folder of this case's own, made on first use and removed with the environment.
    const std::filesystem::path& scratch() {
        if (scratch_.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "zarvok-case-XXXXXX").string();
            if (::mkdtemp(pattern.data()) != nullptr) scratch_ = pattern;
        }
        return scratch_;
    }

    // A settings store over "settings.xml" in the scratch folder. Called again it opens a new store
    // over the same file: what a restart of the game reads.
    eng::Settings& settingsInScratch() {
        auto settings = std::make_unique<eng::Settings>((scratch() / "settings.xml").string());
        eng::Settings& installed = *settings;
        services_->settings(std::move(settings));
        return installed;
    }

    void searchPaths(const std::vector<std::string>& dirs) { services_->searchPaths(dirs); }

    // A director without scenes at the 800 x 480 design size (shown whole); reset again at the end,
    // before the services go, so that the scenes' nodes leave while their services are there.
    eng::Director& freshDirector() {
        directorReset_ = true;
        eng::Director& director = eng::Director::getInstance();
        director.reset();
        director.setDesignResolution(800, 480, eng::ResolutionPolicy::ShowAll);
        return director;
    }

  private:
    std::unique_ptr<eng::ServiceScope> services_;
    eng::TickClock* clock_ = nullptr;
    std::filesystem::path scratch_;
    bool directorReset_ = false;
};

}  // namespace testenv
