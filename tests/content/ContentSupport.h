// Shared by the content tests: the table of the twelve characters, and a fixture that installs a
// silent audio engine, a test clock and a fixed-seed random generator, and loads character files
// from the assets folder of the source tree.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "Fighter.h"
#include "GameManager.h"
#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Files.h"
#include "eng/Random.h"

namespace contenttest {

inline const std::string kAssets = ZARVOK_ASSETS_SOURCE_DIR;

struct CharacterCase {
    int number;
    const char* name;  // as the select scene shows it
    const char* key;   // sheet layout, pictures and knock-out banner
};

inline const CharacterCase kCharacters[] = {
    {1, "Karate01", "karate01"},         {2, "Karate02", "karate02"},     {3, "Boxing01", "boxer01"},
    {4, "Boxing02", "boxer02"},          {5, "Boxing03", "boxer03"},      {6, "KickBoxing01", "kickboxing01"},
    {7, "KickBoxing02", "kickboxing02"}, {8, "Muaythai01", "muaythai01"}, {9, "Muaythai02", "muaythai02"},
    {10, "Bajiquan", "hakkyokuken"},     {11, "Capoeira", "capoeira"},    {12, "Taekwondo", "taeqwondo"},
};

// So that a failing case names its character instead of printing bytes.
inline void PrintTo(const CharacterCase& c, std::ostream* os) {
    *os << c.number << " " << c.name;
}

inline std::string caseName(const ::testing::TestParamInfo<CharacterCase>& info) {
    return info.param.key;
}

class ContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Plays nothing: the tests read the sources, not the generated sounds.
        previousAudio_ = eng::setAudio(std::make_unique<eng::NullAudio>());
        previousClock_ = eng::setClock(std::make_unique<eng::TickClock>(eng::WallTime{1700000000, 0}));
        previousRandom_ = eng::setRandom(std::make_unique<eng::Lcg48>());
        GameManager::resetForTests();
        game_ = GameManager::getInstance();
        game_->stageLeft = 0.0f;
        game_->stageRight = 1600.0f;  // the ring picture's width
        eng::files().addSearchPath(kAssets);
    }
    void TearDown() override {
        GameManager::resetForTests();
        eng::setRandom(std::move(previousRandom_));
        eng::setClock(std::move(previousClock_));
        eng::setAudio(std::move(previousAudio_));
    }

    // The character's file as the fight scene loads it; fails the test when it is refused.
    std::unique_ptr<Fighter> load(int number) {
        auto f = std::make_unique<Fighter>();
        const CharaLoadStatus status = game_->readDataFromXml_Fighter(characterFileFor(number), f.get());
        EXPECT_TRUE(status.ok) << characterFileFor(number) << ":\n" << status.message();
        return f;
    }

    GameManager* game_ = nullptr;

  private:
    std::unique_ptr<eng::Audio> previousAudio_;
    std::unique_ptr<eng::Clock> previousClock_;
    std::unique_ptr<eng::Random> previousRandom_;
};

}  // namespace contenttest
