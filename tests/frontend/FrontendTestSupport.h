// Shared set-up of the front-end scenario tests: a fresh settings store in a scratch folder, the
// tick clock, a fixed random seed, a recording audio engine over the silent one, a fresh shared game
// state and a reset director; plus touch and tick helpers at design coordinates.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameEnvironment.h"
#include "GameManager.h"
#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Device.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Random.h"
#include "eng/PlatformScope.h"
#include "eng/Settings.h"

namespace frontendtest {

// The silent engine (real track lengths on the test clock) with a record of what was asked of it.
class RecordingAudio : public eng::Audio {
  public:
    RecordingAudio() : inner_(eng::makeSilentAudio()) {}
    void preloadEffect(const std::string& path) override {
        preloadedEffects.push_back(path);
        inner_->preloadEffect(path);
    }
    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override {
        playedEffects.push_back(path);
        return inner_->playEffect(path, loop, pitch, pan, gain);
    }
    void stopAllEffects() override { inner_->stopAllEffects(); }
    void setEffectsVolume(float v) override { inner_->setEffectsVolume(v); }
    float getEffectsVolume() const override { return inner_->getEffectsVolume(); }
    void preloadBackgroundMusic(const std::string& path) override {
        preloadedMusic.push_back(path);
        inner_->preloadBackgroundMusic(path);
    }
    void playBackgroundMusic(const std::string& path, bool loop) override {
        playedMusic.push_back(path);
        musicLooped = musicLooped || loop;
        inner_->playBackgroundMusic(path, loop);
    }
    void stopBackgroundMusic(bool releaseData) override { inner_->stopBackgroundMusic(releaseData); }
    void pauseBackgroundMusic() override { inner_->pauseBackgroundMusic(); }
    void resumeBackgroundMusic() override { inner_->resumeBackgroundMusic(); }
    bool isBackgroundMusicPlaying() const override { return inner_->isBackgroundMusicPlaying(); }
    void setBackgroundMusicVolume(float v) override { inner_->setBackgroundMusicVolume(v); }
    float getBackgroundMusicVolume() const override { return inner_->getBackgroundMusicVolume(); }

    std::vector<std::string> preloadedEffects, playedEffects, preloadedMusic, playedMusic;
    bool musicLooped = false;

  private:
    std::unique_ptr<eng::Audio> inner_;
};

inline constexpr eng::WallTime kStartTime = testenv::kClockStart;

class FrontendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::setLanguageOverride(language());
        env_ = std::make_unique<testenv::GameEnvironment>(std::make_unique<eng::PlatformScope>());
        services_ = &env_->services();
        dir_ = env_->scratch();
        env_->searchPaths({ZARVOK_TEST_RESOURCES});
        openSettings();
        clock_ = &env_->tickClock(startTime());
        auto audio = std::make_unique<RecordingAudio>();
        audio_ = audio.get();
        services_->random(nullptr).audio(std::move(audio));
        env_->freshDirector().setFrameSize(800, 480);
        GameManager::resetForTests();
    }

    void TearDown() override {
        clock_ = nullptr;
        audio_ = nullptr;
        services_ = nullptr;
        env_.reset();
        eng::clearLanguageOverride();
    }

    virtual eng::Language language() const { return eng::Language::English; }
    virtual eng::WallTime startTime() const { return kStartTime; }

    // A new store object over the same file: what a restart of the game would read.
    void openSettings() { env_->settingsInScratch(); }
    // A restart: the store is read again from disk and the shared state is built anew.
    void restart() {
        eng::Director::getInstance().reset();
        GameManager::resetForTests();
        openSettings();
    }

    eng::Director& director() { return eng::Director::getInstance(); }
    eng::Scene* running() { return director().getRunningScene(); }
    GameManager& gm() { return *GameManager::getInstance(); }

    void run(std::shared_ptr<eng::Scene> scene) {
        director().runWithScene(std::move(scene));
        director().tick();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) director().tick();
    }
    void tap(float x, float y) {
        director().getEventDispatcher().touchDown(1, {x, y});
        director().getEventDispatcher().touchUp(1, {x, y});
    }
    void keyRelease(eng::KeyCode key) {
        director().getEventDispatcher().keyDown(key);
        director().getEventDispatcher().keyUp(key);
    }
    // The centre of a node in the running scene's coordinates.
    static eng::Vec2 centreOf(const eng::Node* node) {
        const eng::Rect box = node->getBoundingBox();
        return node->getParent()->convertToWorldSpace(
            {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2});
    }
    void tapNode(const eng::Node* node) {
        ASSERT_NE(node, nullptr);
        const eng::Vec2 c = centreOf(node);
        tap(c.x, c.y);
    }

    std::unique_ptr<testenv::GameEnvironment> env_;  // asset paths, settings, clock, random and audio
    eng::ServiceScope* services_ = nullptr;          // env_'s
    std::filesystem::path dir_;                      // env_'s scratch folder
    eng::TickClock* clock_ = nullptr;
    RecordingAudio* audio_ = nullptr;
};

}  // namespace frontendtest
