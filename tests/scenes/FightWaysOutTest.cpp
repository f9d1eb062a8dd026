// Where each way out of a fight leads, by mode: a single-player run goes back to the title, a free
// fight and practice go back to the select scene for the next choice.
#include "SceneTestSupport.h"

#include <ostream>

#include "GameStates.h"
#include "SceneSelect.h"
#include "SceneTitle.h"

namespace {

// Drives a fight to its end by one of three player choices and checks which scene is running
// afterwards. Each table row pairs a mode and a way out with the expected screen; the test body
// starts that mode, plays the way out through touches, the back key or a lost fight, then lets one
// tick pass before looking.
enum class WayOut { PauseBack, QuitDialogYes, RetryNo };
enum class Destination { Title, Select };

struct WayOutCase {
    // Also becomes the suffix of the generated test's name, so it must be unique in the table and
    // hold only letters, digits or underscores.
    const char* name;
    int mode;
    WayOut way;
    Destination expected;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WayOutCase; without it a failure would print the row's raw bytes.
void PrintTo(const WayOutCase& c, std::ostream* os) {
    *os << c.name;
}

class FightWayOut : public FightSceneTest, public ::testing::WithParamInterface<WayOutCase> {};

TEST_P(FightWayOut, LeadsToTheScreenOfItsMode) {
    const WayOutCase& c = GetParam();
    start(c.mode);
    skipLeadIn();
    switch (c.way) {
        case WayOut::PauseBack:
            touch(at::pause);
            touch(at::pauseBack);
            break;
        case WayOut::QuitDialogYes:
            backKey();
            // Stops here if the dialog did not open, since the touch below is only a screen
            // position and would land on whatever is there.
            ASSERT_TRUE(shown(SceneFighting::kTagQuitDialog));
            touch(at::quitYes);
            break;
        case WayOut::RetryNo:
            loseByKnockOut();
            ASSERT_TRUE(shown(SceneFighting::kTagRetryDialog));
            touch(at::retryNo);
            break;
    }
    // The new scene takes over at the next tick, so without this step the fight would still be the
    // running scene.
    ticks(1);
    eng::Scene* now = eng::Director::getInstance().getRunningScene();
    ASSERT_EQ(running(), nullptr) << "the fight was left";
    if (c.expected == Destination::Title) {
        EXPECT_NE(SceneTitle::from(now), nullptr);
    } else {
        EXPECT_NE(SceneSelect::from(now), nullptr);
    }
}

// Practice has no knock-out, so no retry dialog either.
INSTANTIATE_TEST_SUITE_P(
    ModesAndWays, FightWayOut,
    ::testing::Values(
        WayOutCase{"SinglePauseBack", GameMode::kSingle, WayOut::PauseBack, Destination::Title},
        WayOutCase{"SingleQuitYes", GameMode::kSingle, WayOut::QuitDialogYes, Destination::Title},
        WayOutCase{"SingleRetryNo", GameMode::kSingle, WayOut::RetryNo, Destination::Title},
        WayOutCase{"ContinuedPauseBack", GameMode::kSingleContinued, WayOut::PauseBack, Destination::Title},
        WayOutCase{"FreeFightPauseBack", GameMode::kFreeFight, WayOut::PauseBack, Destination::Select},
        WayOutCase{"FreeFightQuitYes", GameMode::kFreeFight, WayOut::QuitDialogYes, Destination::Select},
        WayOutCase{"FreeFightRetryNo", GameMode::kFreeFight, WayOut::RetryNo, Destination::Select},
        WayOutCase{"PracticePauseBack", GameMode::kPractice, WayOut::PauseBack, Destination::Select},
        WayOutCase{"PracticeQuitYes", GameMode::kPractice, WayOut::QuitDialogYes, Destination::Select}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
