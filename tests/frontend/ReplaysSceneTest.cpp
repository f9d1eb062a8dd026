// Watching a saved replay: the title's "Replays" button, the list of saved fights, a row played in
// the fight scene with its "REPLAY" mark, pause, one step, 2x and 4x, and Back (or the replay's
// end) returning to the list with the player's settings store in place again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "FightReplay.h"
#include "FrontendTestSupport.h"
#include "ReplayOverlay.h"
#include "ReplayWatch.h"
#include "SceneFighting.h"
#include "SceneReplays.h"
#include "SceneTitle.h"
#include "eng/Label.h"
#include "eng/Log.h"
#include "eng/Settings.h"

namespace {

class ReplaysTest : public frontendtest::FrontendTest {
  protected:
    void TearDown() override {
        replaywatch::end();
        FightRecorder::stop();
        FrontendTest::TearDown();
    }
    // A free fight of Boxing01 against Muaythai02, tapped at as a player would, saved when it ends.
    void recordFight(int frames) {
        FightRecorder::start().setSaving(true);
        gm().gameMode = 2;
        gm().playerChara = 3;
        gm().enemyChara = 9;
        gm().stageNum = 1;
        run(SceneFighting::createScene());
        for (int i = 0; i < frames; ++i) {
            if (i % 15 == 0) tap(500, 250);
            director().tick();
        }
        FightRecorder::active()->endFight();
    }
    SceneFighting* fight() { return running() ? running()->getChildByTag<SceneFighting>(0) : nullptr; }
    eng::Node* overlay() {
        return fight() ? fight()->getChildByTag(SceneFighting::kTagReplayOverlay) : nullptr;
    }
    // The list shown, once its worker has read every row (each frame takes what it read).
    SceneReplays* readList() {
        SceneReplays* list = SceneReplays::from(running());
        for (int i = 0; list != nullptr && list->reading() && i < 2000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ticks(1);
        }
        return list;
    }
    // Ticks the frame loop `frames` times; the logic ticks they ran.
    std::uint64_t stepsOver(int frames) {
        const std::uint64_t before = director().getTotalTicks();
        ticks(frames);
        return director().getTotalTicks() - before;
    }
};

TEST_F(ReplaysTest, ASavedFightOpensFromTheTitlesListAndPlaysWithItsMarkAndControls) {
    recordFight(400);
    const std::string playersStore = eng::settings().filePath();
    gm().nameEntryDeclined = true;  // no name board over the menu
    run(SceneTitle::createScene());
    SceneTitle* title = SceneTitle::from(running());
    ASSERT_NE(title, nullptr);
    tapNode(title->mainLayer->getChildByTag(SceneTitle::kReplaysTag));
    ticks(1);
    SceneReplays* list = readList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries().size(), 1u);
    EXPECT_NE(SceneReplays::rowText(list->entries()[0]).find("Boxing01 vs Muaythai02"), std::string::npos);
    EXPECT_EQ(SceneReplays::rowDetail(list->entries()[0]).rfind("Fight: ", 0), 0u);

    ASSERT_TRUE(list->open(0));
    ticks(1);
    ASSERT_NE(fight(), nullptr);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->getChildByTag<eng::Label>(ReplayOverlay::kMarkTag)->getString(), "REPLAY");
    EXPECT_NE(eng::settings().filePath(), playersStore)
        << "the replay's fights save into a store of their own";
    ticks(100);

    const auto button = [&](int tag) { tapNode(overlay()->getChildByTag(tag)); };
    button(ReplayOverlay::kPauseTag);
    EXPECT_EQ(stepsOver(5), 0u) << "paused";
    button(ReplayOverlay::kStepTag);
    EXPECT_EQ(stepsOver(5), 1u) << "one match step, then paused again";
    button(ReplayOverlay::kPauseTag);
    EXPECT_EQ(stepsOver(5), 5u) << "playing again";
    button(ReplayOverlay::kSpeed2Tag);
    EXPECT_EQ(stepsOver(5), 10u);
    button(ReplayOverlay::kSpeed4Tag);
    EXPECT_EQ(stepsOver(5), 20u);
    keyRelease(eng::KeyCode::Down);
    EXPECT_EQ(stepsOver(1), 2u) << "the Down key slows to 2x";
    keyRelease(eng::KeyCode::Space);
    EXPECT_EQ(stepsOver(3), 0u) << "Space pauses";
    keyRelease(eng::KeyCode::Right);
    EXPECT_EQ(stepsOver(3), 1u) << "Right steps once";
    button(ReplayOverlay::kSpeed1Tag);
    ASSERT_NE(ReplayPlayer::active(), nullptr);
    EXPECT_EQ(ReplayPlayer::active()->mismatch(), "") << "the replayed fight goes as recorded";

    button(ReplayOverlay::kBackTag);
    ticks(1);
    ASSERT_NE(SceneReplays::from(running()), nullptr) << "Back returns to the list";
    EXPECT_FALSE(replaywatch::active());
    EXPECT_EQ(eng::settings().filePath(), playersStore);
    EXPECT_EQ(stepsOver(3), 3u);

    // Played to its end, the replay returns to the list by itself, having gone as recorded.
    ASSERT_TRUE(readList()->open(0));
    ticks(1);
    ASSERT_NE(ReplayPlayer::active(), nullptr);
    for (int i = 0; i < 600 && ReplayPlayer::active() && ReplayPlayer::active()->mismatch().empty(); ++i)
        ticks(1);
    EXPECT_EQ(ReplayPlayer::active(), nullptr) << "the replay ended";
    ticks(1);
    EXPECT_NE(SceneReplays::from(running()), nullptr);
}

TEST_F(ReplaysTest, AReplayOfChangedCharacterDataIsListedWithItsReasonAndNotPlayed) {
    recordFight(30);
    // The same fight claiming another content of its character file.
    std::vector<savedreplays::Entry> entries = savedreplays::list();
    ASSERT_EQ(entries.size(), 1u);
    std::string error;
    std::optional<Replay> replay = readReplayFile(entries[0].path, error);
    ASSERT_TRUE(replay) << error;
    replay->fights[0].playerHash = std::string(64, '0');
    ASSERT_TRUE(writeReplayFile(entries[0].path, *replay, error)) << error;
    run(SceneReplays::createScene());
    SceneReplays* list = readList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries().size(), 1u);
    EXPECT_NE(SceneReplays::rowDetail(list->entries()[0]).find("has changed since the fight was recorded"),
              std::string::npos);
    EXPECT_FALSE(list->open(0));
    ticks(1);
    EXPECT_EQ(SceneReplays::from(running()), list) << "the list stays";
    EXPECT_FALSE(replaywatch::active());
}

// Replays whose text inflates to 60 MB (valid numbers, a few hundred KB packed) beside a real one:
// the list opens with every row "Reading...", the worker refuses the large ones by their header
// without inflating them, and the real one is listed and plays.
TEST_F(ReplaysTest, HugeReplaysAreListedAsTooLargeWithoutHoldingTheListUp) {
    recordFight(30);
    std::vector<savedreplays::Entry> saved = savedreplays::list();
    ASSERT_EQ(saved.size(), 1u);
    std::string error;
    std::optional<Replay> replay = readReplayFile(saved[0].path, error);
    ASSERT_TRUE(replay) << error;
    Replay huge = *replay;
    huge.fights[0].clock.assign(60u * 1024 * 1024 / 17, 1700000000123456);
    const std::string bytes = replayFileBytes(huge);
    ASSERT_GT(huge.serialize().size(), SceneReplays::kMaxListedTextBytes);
    const std::filesystem::path dir = std::filesystem::path(saved[0].path).parent_path();
    for (int i = 0; i < 10; ++i) {
        // Older than the real fight: their names sort before it.
        std::ofstream(dir / ("20000101-000000-00" + std::to_string(i) + "-fight.replay"), std::ios::binary)
            << bytes;
    }

    run(SceneReplays::createScene());
    SceneReplays* list = SceneReplays::from(running());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries().size(), 11u);
    list = readList();
    ASSERT_FALSE(list->reading());
    EXPECT_EQ(list->entries()[0].refusal, "") << "the real fight, newest, is playable";
    for (std::size_t i = 1; i < 11; ++i) {
        EXPECT_NE(SceneReplays::rowDetail(list->entries()[i]).find("is larger than"), std::string::npos)
            << SceneReplays::rowDetail(list->entries()[i]);
    }
    EXPECT_TRUE(list->open(0));
}

TEST_F(ReplaysTest, TheListOpensBeforeItsRowsAreReadAndNoUnreadRowPlays) {
    recordFight(30);
    run(SceneReplays::createScene());
    SceneReplays* list = SceneReplays::from(running());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries().size(), 1u);
    if (list->reading()) {
        EXPECT_EQ(SceneReplays::rowDetail(list->entries()[0]), "Reading...");
        EXPECT_FALSE(list->open(0));
    }
    list = readList();
    EXPECT_EQ(SceneReplays::rowDetail(list->entries()[0]).rfind("Fight: ", 0), 0u);
}

TEST_F(ReplaysTest, AFightThatCouldNotBeSavedIsAWarningAndTheListSaysSo) {
    std::vector<std::pair<eng::LogLevel, std::string>> lines;
    // The replays folder's place is taken by a file: nothing can be saved there.
    const std::filesystem::path folder = savedreplays::folder();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder.parent_path());
    std::ofstream(folder.string()) << "not a folder";
    auto previous =
        eng::setLogSink([&](eng::LogLevel l, const std::string& line) { lines.emplace_back(l, line); });
    recordFight(30);
    eng::setLogSink(previous);
    std::filesystem::remove(folder);
    const auto warned = std::count_if(lines.begin(), lines.end(), [](const auto& l) {
        return l.first == eng::LogLevel::Warning && l.second.find("could not be saved") != std::string::npos;
    });
    EXPECT_EQ(warned, 1);
    run(SceneReplays::createScene());
    SceneReplays* list = SceneReplays::from(running());
    ASSERT_NE(list, nullptr);
    auto* message = list->getChildByTag<eng::Label>(SceneReplays::kSaveFailureTag);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getString().rfind("The last replay could not be saved: ", 0), 0u)
        << message->getString();
}

// The list is reached from the title only, so both of its ways back lead there.
struct ListWayBack {
    const char* name;
    bool byKey;  // the device's Back key; else a touch on the list's Back board
};
void PrintTo(const ListWayBack& w, std::ostream* os) {
    *os << w.name;
}

class ReplaysListBack : public ReplaysTest, public ::testing::WithParamInterface<ListWayBack> {};

TEST_P(ReplaysListBack, LeavesTheListForTheTitle) {
    run(SceneReplays::createScene());
    SceneReplays* list = SceneReplays::from(running());
    ASSERT_NE(list, nullptr);
    if (GetParam().byKey) {
        keyRelease(eng::KeyCode::Back);
    } else {
        tapNode(list->getChildByTag(SceneReplays::kBackTag));
    }
    ticks(1);
    EXPECT_NE(SceneTitle::from(running()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplaysListBack,
                         ::testing::Values(ListWayBack{"BackBoard", false}, ListWayBack{"BackKey", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
