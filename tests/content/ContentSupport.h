// Shared by the content tests: the table of the twelve characters, and a fixture that installs a
// silent audio engine, a test clock and a fixed-seed random generator, and loads character files
// from the assets folder of the source tree.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "Fighter.h"
#include "GameEnvironment.h"
#include "GameManager.h"
#include "Roster.h"
#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Files.h"
#include "eng/Random.h"
#include "eng/PlatformScope.h"

// So that a failing case names its character instead of printing bytes (beside the roster's type,
// where gtest looks for it).
inline void PrintTo(const Character& c, std::ostream* os) {
    *os << c.number << " " << c.name;
}

namespace contenttest {

inline const std::string kAssets = ZARVOK_ASSETS_SOURCE_DIR;

// Each case is a row of the roster: the content must agree with it.
using CharacterCase = Character;
inline constexpr const auto& kCharacters = roster::kCharacters;

// The key of a character's pictures (sheets, knock-out banner, portrait): the portrait's name
// between "start/select_" and ".png".
inline std::string pictureKey(const Character& c) {
    const std::string portrait = c.portrait;
    const std::string prefix = "start/select_", suffix = ".png";
    return portrait.substr(prefix.size(), portrait.size() - prefix.size() - suffix.size());
}

inline std::string caseName(const ::testing::TestParamInfo<CharacterCase>& info) {
    return pictureKey(info.param);
}

class ContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env_ = std::make_unique<testenv::GameEnvironment>(std::make_unique<eng::PlatformScope>());
        // Plays nothing: the tests read the sources, not the generated sounds.
        env_->services().audio(std::make_unique<eng::NullAudio>()).random(std::make_unique<eng::Lcg48>());
        env_->tickClock();
        env_->searchPaths({kAssets});
        game_ = &env_->game();
        game_->stageLeft = 0.0f;
        game_->stageRight = 1600.0f;  // the ring picture's width
    }
    void TearDown() override { env_.reset(); }

    // The character's file as the fight scene loads it; fails the test when it is refused.
    std::unique_ptr<Fighter> load(int number) {
        auto f = std::make_unique<Fighter>();
        const CharaLoadStatus status = game_->readDataFromXml_Fighter(characterFileFor(number), f.get());
        EXPECT_TRUE(status.ok) << characterFileFor(number) << ":\n" << status.message();
        return f;
    }

    GameManager* game_ = nullptr;

  private:
    std::unique_ptr<testenv::GameEnvironment> env_;
};

}  // namespace contenttest
