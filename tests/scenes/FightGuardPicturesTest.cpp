// The held guard breathes: while the player holds Guard the rules restart the guard stance at every
// step, and the fight scene shows the stance's breathing cycle in turn by the steps it has been held
// instead of its first picture every step. Only the pictures change; the match state stays as the
// rules make it, and a replay of the fight shows the same pictures.
#include "SceneTestSupport.h"

#include <set>
#include <vector>

#include "FightReplay.h"
#include "eng/Sprite.h"

namespace {

// What one step showed and what the rules held then.
struct Shown {
    int picture;
    int act;
    int item;
    int itemFrames;
    bool operator==(const Shown&) const = default;
};

class HeldGuardPictures : public FightSceneTest {
  protected:
    void SetUp() override {
        FightSceneTest::SetUp();
        eng::files().clearSearchPaths();
        eng::files().addSearchPath(ZARVOK_TEST_RESOURCES);
    }
    void TearDown() override {
        ReplayPlayer::stop();
        FightRecorder::stop();
        FightSceneTest::TearDown();
    }
    // Ticks `n` steps and notes what the player's fighter showed after each.
    void watch(int n, std::vector<Shown>& out) {
        for (int i = 0; i < n; ++i) {
            ticks(1);
            const SceneFighting* s = running();
            out.push_back({s->shownPicture[0], s->match.player->curAct, s->match.player->curItem,
                           s->match.player->itemFrames});
        }
    }
    // Karate01 in practice (the opponent stands still), through the lead-in to the fight.
    // Practice by default; a recorded fight is another mode (practice is not recorded).
    SceneFighting* practice(int mode = GameMode::kPractice) {
        SceneFighting* s = start(mode, 1, 6);
        EXPECT_FALSE(s->loadFailed) << s->loadError;
        EXPECT_GT(tickUntilPhase(4, 500), 0);
        return s;
    }
    // The fight as a player holds Guard, lets go, and holds it again.
    void holdGuardTwice(std::vector<Shown>& out) {
        down(at::guard);
        watch(75, out);
        up(at::guard);
        watch(12, out);
        down(at::guard);
        watch(40, out);
        up(at::guard);
        watch(5, out);
    }
};

}  // namespace

// Whether the guard stance's entry takes a command: it does, and a held Guard restarts the stance
// at every step; it does not, and a held Guard restarts it when it has run out, so for one step in
// five the rules hold the stance's next motion until the next step's request starts it again.
class HeldGuardStance : public HeldGuardPictures, public ::testing::WithParamInterface<int> {};

TEST_P(HeldGuardStance, HoldingGuardShowsTheStancesPosesInTurnWhileTheRulesRestartIt) {
    SceneFighting* s = practice();
    if (!s || s->loadFailed) GTEST_SKIP() << "no generated character files";
    Motion& stance = s->match.player->motions.at(103);
    stance.items.at(0).ctrlable = GetParam();
    const MotionItem& guard = stance.items.at(0);
    ASSERT_GE(std::set<int>(guard.inbetweens.begin(), guard.inbetweens.end()).size(), 6u)
        << "the guard stance has a breathing cycle of six poses";

    down(at::guard);
    std::vector<Shown> held;
    watch(90, held);
    std::set<int> poses;
    int restarts = 0;
    for (std::size_t k = 0; k < held.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k) + " of the held guard");
        // The rules as they are: the stance, started again at every step or when it has run out.
        if (held[k].act == 103) {
            EXPECT_EQ(held[k].item, 0);
            if (GetParam() == 1) {
                EXPECT_EQ(held[k].itemFrames, 1);
            }
            restarts += held[k].itemFrames == 1 ? 1 : 0;
        } else {
            EXPECT_EQ(GetParam(), 0) << "a guard that takes a command is never left while held";
            EXPECT_EQ(held[k].act, stance.next);
            EXPECT_EQ(held[k].itemFrames, 0);
        }
        EXPECT_EQ(held[k].picture, guard.heldPictureAt(static_cast<int>(k)));
        poses.insert(held[k].picture);
    }
    EXPECT_EQ(restarts, GetParam() == 1 ? 90 : 18);
    EXPECT_GE(poses.size(), 6u) << "the held guard breathes through its poses";
    EXPECT_EQ(held[0].picture, guard.numInTexture) << "the breath starts from the guard itself";
    const auto* sprite = s->ringSprite->getChildByTag<eng::Sprite>(SceneFighting::kTagPlayerSprite);
    const FighterPictures& pictures = s->fighterPictures[0];
    EXPECT_EQ(sprite->getTexture(), pictures.canvas->texture().get());
    EXPECT_EQ(pictures.canvas->sheet(), pictures.sheets[held.back().picture / 100].get());
    EXPECT_EQ(pictures.canvas->cell(), held.back().picture % 100);

    // Let go: the stance; held again, the breath starts again from the guard itself.
    up(at::guard);
    EXPECT_EQ(s->shownPicture[0], s->match.player->currentItem().numInTexture) << "the stance at once";
    std::vector<Shown> after;
    watch(3, after);
    EXPECT_EQ(after.back().act, 100);
    EXPECT_EQ(s->guardHeldSteps[0], -1);
    down(at::guard);
    watch(1, after);
    EXPECT_EQ(after.back().picture, guard.numInTexture);

    // A menu stops the breath where it is; the next step goes on from there.
    const int before = s->guardHeldSteps[0];
    s->pauseMenuShown = true;
    watch(10, after);
    EXPECT_EQ(s->guardHeldSteps[0], before);
    s->pauseMenuShown = false;
    watch(1, after);
    EXPECT_EQ(after.back().picture, guard.heldPictureAt(before + 1));
}

INSTANTIATE_TEST_SUITE_P(EntryTakesACommandOrNot, HeldGuardStance, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param ? "TakesACommand" : "TakesNoCommand"; });

TEST_F(HeldGuardPictures, AReplayOfTheFightShowsTheSameHeldGuardPictures) {
    FightRecorder& recorder = FightRecorder::start();
    SceneFighting* s = practice(GameMode::kFreeFight);
    if (!s || s->loadFailed) GTEST_SKIP() << "no generated character files";
    std::vector<Shown> live;
    holdGuardTwice(live);
    recorder.endFight();
    const Replay replay = recorder.replay();
    FightRecorder::stop();
    std::set<int> poses;
    for (const Shown& step : live) poses.insert(step.picture);
    ASSERT_GE(poses.size(), 6u);

    ReplayPlayer& player = ReplayPlayer::start(replay);
    player.deliver = [](const ReplayInput& in) {
        if (SceneFighting* fight = SceneFighting::running()) fight->replayInput(in);
    };
    player.deliverEvent = [](const ReplayEvent& e) {
        if (SceneFighting* fight = SceneFighting::running()) fight->replayEvent(e);
    };
    prepareFirstFight(gm(), replay);
    eng::Director::getInstance().runWithScene(SceneFighting::createScene());
    ASSERT_NE(running(), nullptr);
    ASSERT_GT(tickUntilPhase(4, 500), 0);
    std::vector<Shown> replayed;
    watch(static_cast<int>(live.size()), replayed);
    EXPECT_EQ(player.mismatch(), "");
    ASSERT_EQ(replayed.size(), live.size());
    for (std::size_t k = 0; k < live.size(); ++k) {
        EXPECT_EQ(replayed[k].picture, live[k].picture) << "step " << k;
        EXPECT_EQ(replayed[k].act, live[k].act) << "step " << k;
    }
}
