// Scenario tests of the character select scene: the grid, choosing by touch and by drag, the
// free-fight two-step with the sliding grid, the VS screen and its timing, the opponents of the
// single-player run and of practice, and the way back to the title.
#include <chrono>
#include <map>
#include <thread>

#include "FighterSheets.h"
#include "FrontendTestSupport.h"
#include "NativeBridge.h"
#include "SceneFighting.h"
#include "SceneSelect.h"
#include "SceneTitle.h"
#include "eng/Label.h"
#include "eng/Sprite.h"

using frontendtest::FrontendTest;

namespace {

// Fixture for the select scene. A test puts its starting values into the game manager, opens the
// scene with openSelect, acts through touches or keys, lets frames pass with ticks, and then reads
// the nodes by tag and the choices from the game manager. Slots count from 0 and characters from
// 1, so slot 3 is character 4.
class SelectTest : public FrontendTest {
  protected:
    SceneSelect* select() { return SceneSelect::from(running()); }
    // Looks the node up afresh at each call and uses select() unchecked, so it may be called only
    // while the select scene is running. A tag with no node gives null, which the VS test relies
    // on.
    eng::Node* layerChild(int tag) {
        return select()->getChildByTag(SceneSelect::kMainLayerTag)->getChildByTag(tag);
    }
    // An entry's tag is a base plus its slot, 0 to kSlots - 1. Highlights are numbered the same
    // way, but the tests read them only for slots that hold a character.
    eng::Node* entry(int slot) { return layerChild(SceneSelect::kEntryTag + slot); }
    eng::Node* highlight(int slot) { return layerChild(SceneSelect::kHighlightTag + slot); }
    eng::Node* ok() { return layerChild(SceneSelect::kOkTag); }
    eng::Node* back() { return layerChild(SceneSelect::kBackTag); }
    eng::Label* nameLabel() { return static_cast<eng::Label*>(layerChild(SceneSelect::kNameTag)); }
    // The texture's name is the picture's path, so a test can tell which portrait is shown without
    // looking at pixels. The cast is unchecked: the node with this tag has to be a sprite.
    std::string portraitName() {
        return static_cast<eng::Sprite*>(layerChild(SceneSelect::kPortraitTag))->getTexture()->name();
    }
    // Anything the scene should start from, such as a previous choice in playerChara, has to be in
    // the game manager before this call, because the scene is built here.
    void openSelect(int mode) {
        GameManager::getInstance()->gameMode = mode;
        run(SceneSelect::createScene());
        ASSERT_NE(select(), nullptr);
    }
    // Adds each comparison as 0 or 1. Only full opacity counts, so a highlight at 254 would be
    // taken as unlit.
    int litHighlights() {
        int lit = 0;
        for (int i = 0; i < SceneSelect::kCharacters; ++i) lit += highlight(i)->getOpacity() == 255;
        return lit;
    }
    // The name label's upper-left and upper-right corners.
    eng::Vec2 nameUpperLeft() {
        // The y axis points up, so the upper edge is maxY: a name at the top of the 480-high
        // screen has its corner at y 480.
        const eng::Rect b = nameLabel()->getBoundingBox();
        return {b.minX(), b.maxY()};
    }
    eng::Vec2 nameUpperRight() {
        const eng::Rect b = nameLabel()->getBoundingBox();
        return {b.maxX(), b.maxY()};
    }
};

TEST_F(SelectTest, TheGridShowsTwelveNamedEntriesInTwoColumnsAndFourBlankOnes) {
    gm().playerChara = 4;
    openSelect(2);
    for (int i = 0; i < SceneSelect::kSlots; ++i) {
        SCOPED_TRACE(i);
        const eng::Rect box = entry(i)->getBoundingBox();
        // Slots run down the left column and then down the right one. Slot 7 sits at 420 - 420 =
        // 0, slot 8 starts again at 900 - 480 = 420, and slot 15 ends at 900 - 900 = 0.
        const eng::Vec2 corner = i <= 7 ? eng::Vec2(20, 420 - 60 * i) : eng::Vec2(200, 900 - 60 * i);
        EXPECT_EQ(box, eng::Rect(corner.x, corner.y, 180, 60));
        // Slots 12 to 15 have no character and are drawn at half opacity.
        EXPECT_EQ(entry(i)->getOpacity(), i < 12 ? 255 : 127);
        EXPECT_EQ(entry(i)->getChildByTag<eng::Label>(1)->getString(), SceneSelect::slotName(i));
    }
    EXPECT_STREQ(SceneSelect::slotName(9), "Bajiquan");
    EXPECT_STREQ(SceneSelect::slotName(12), "");
    // The last choice is preselected: highlight, portrait, name.
    EXPECT_EQ(litHighlights(), 1);
    // playerChara 4 set before the scene opened is slot 3.
    EXPECT_EQ(highlight(3)->getOpacity(), 255);
    EXPECT_EQ(portraitName(), "start/select_boxer02.png");
    EXPECT_EQ(nameLabel()->getString(), "Boxing02");
    EXPECT_EQ(nameUpperLeft(), eng::Vec2(400, 480));
    EXPECT_TRUE(back()->isVisible()) << "the way back shows from the start";
    EXPECT_EQ(gm().stageNum, 1);
}

TEST_F(SelectTest, TouchingAnEntryChoosesItAndOnlyAChangePlaysTheSound) {
    openSelect(2);
    struct Step {
        int slot;
        bool sound;
    };
    // Character 1 is already chosen when the scene opens, so touching slot 0 is silent. Slot 10 is
    // a change, slot 10 again is not, and slot 5 is a change once more.
    const Step steps[] = {{0, false}, {10, true}, {10, false}, {5, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.slot);
        // The list of played effects grows over the whole test, so each step compares it with its
        // own starting size.
        const std::size_t before = audio_->playedEffects.size();
        tapNode(entry(s.slot));
        EXPECT_EQ(gm().playerChara, s.slot + 1);
        EXPECT_EQ(audio_->playedEffects.size(), before + (s.sound ? 1 : 0));
        if (s.sound) {
            EXPECT_EQ(audio_->playedEffects.back(), "sound/furi_kick.mp3");
        }
        EXPECT_EQ(litHighlights(), 1);
        EXPECT_EQ(highlight(s.slot)->getOpacity(), 255);
        EXPECT_EQ(nameLabel()->getString(), SceneSelect::slotName(s.slot));
        EXPECT_EQ(portraitName(), roster::character(s.slot + 1).portrait);
    }
}

TEST_F(SelectTest, DraggingOverTheGridChangesTheSelection) {
    openSelect(0);
    auto& dispatcher = director().getEventDispatcher();
    // Entry 0 is centred at (110, 450) and entry 9 at (290, 390). The finger first goes straight
    // down to y 420, the edge between slots 0 and 1, then across to slot 9, which is character 10.
    const eng::Vec2 from = centreOf(entry(0)), to = centreOf(entry(9));
    dispatcher.touchDown(1, from);
    dispatcher.touchMove(1, {from.x, (from.y + to.y) / 2});
    dispatcher.touchMove(1, to);
    dispatcher.touchUp(1, to);
    EXPECT_EQ(gm().playerChara, 10);
    EXPECT_EQ(litHighlights(), 1);
}

TEST_F(SelectTest, BackStaysShownThroughTheFreeFightStepsAndReturnsToTheTitleWithOneAdRequest) {
    openSelect(2);
    tapNode(entry(13));  // a blank entry selects nothing
    EXPECT_EQ(gm().playerChara, 1);
    EXPECT_TRUE(back()->isVisible());
    tap(600, 300);
    EXPECT_TRUE(back()->isVisible()) << "a touch beside the entries does not hide it";
    tapNode(ok());
    // The slide takes 0.4 s, 24 frames at 60 a second, so 30 frames are enough to reach step 3.
    ticks(30);
    ASSERT_EQ(select()->selectStep, 3);
    EXPECT_TRUE(back()->isVisible()) << "still there while the opponent is chosen";
    // It left the upper right for the slid grid, so every entry can be touched.
    for (int i = 0; i < SceneSelect::kSlots; ++i)
        EXPECT_FALSE(back()->getBoundingBox().intersects(entry(i)->getBoundingBox())) << "entry " << i;
    EXPECT_FALSE(back()->getBoundingBox().intersects(ok()->getBoundingBox()));
    tapNode(entry(8));
    EXPECT_EQ(gm().enemyChara, 9);
    // The request count is a running total, so only the difference across the tap tells how many
    // requests Back made.
    const int requests = platform::NativeBridge::requestCount();
    tapNode(back());
    EXPECT_EQ(platform::NativeBridge::requestCount(), requests + 1);
    // The request is counted at the tap itself, but the title becomes the running scene only with
    // the next frame.
    ticks(1);
    EXPECT_NE(SceneTitle::from(running()), nullptr);
}

TEST_F(SelectTest, TheBackKeyReturnsToTheTitleAlsoInTheMiddleOfAFreeFightSelection) {
    openSelect(2);
    tapNode(ok());
    ticks(5);
    // Five frames into the slide the scene is in step 2, between the two choices, and the key
    // still has to work there.
    ASSERT_EQ(select()->selectStep, 2);
    const int requests = platform::NativeBridge::requestCount();
    keyRelease(eng::KeyCode::Back);
    EXPECT_EQ(platform::NativeBridge::requestCount(), requests + 1);
    ticks(1);
    EXPECT_NE(SceneTitle::from(running()), nullptr);
}

TEST_F(SelectTest, FreeFightChoosesThePlayerThenSlidesTheGridAndChoosesTheOpponent) {
    // The opponent starts as character 7, so after the first OK the name, portrait and highlight
    // are expected to show KickBoxing02 in slot 6 without another touch.
    gm().enemyChara = 7;
    openSelect(2);
    tapNode(entry(2));
    tapNode(ok());
    EXPECT_EQ(select()->selectStep, 2);
    EXPECT_FALSE(select()->choiceMade);
    EXPECT_EQ(audio_->playedEffects.back(), "sound/ahhh2.mp3");
    EXPECT_EQ(nameLabel()->getString(), "KickBoxing02");

    // During the 0.4 s slide the OK button does nothing.
    ticks(10);
    tapNode(ok());
    EXPECT_EQ(select()->selectStep, 2);
    EXPECT_FALSE(select()->choiceMade);
    ticks(16);
    EXPECT_EQ(select()->selectStep, 3);

    // The grid now sits on the right half, the OK button at the lower left, the portrait on the left.
    EXPECT_EQ(centreOf(entry(0)), eng::Vec2(510, 450));
    EXPECT_EQ(centreOf(entry(15)), eng::Vec2(690, 30));
    EXPECT_EQ(centreOf(highlight(6)), eng::Vec2(510, 90));
    EXPECT_EQ(centreOf(ok()), eng::Vec2(90, 30));
    EXPECT_EQ(centreOf(layerChild(SceneSelect::kPortraitTag)), eng::Vec2(200, 240));
    EXPECT_EQ(highlight(6)->getOpacity(), 255);
    EXPECT_EQ(litHighlights(), 1);
    // In this step the name is held by its right corner at the middle of the screen, so a longer
    // name grows to the left, away from the grid.
    EXPECT_EQ(nameUpperRight(), eng::Vec2(400, 480));
    EXPECT_EQ(portraitName(), "start/select_kickboxing02.png");

    // The same touch that set playerChara in step 1 now sets enemyChara, and the player's choice
    // of character 3 has to survive it.
    tapNode(entry(11));
    EXPECT_EQ(gm().enemyChara, 12);
    EXPECT_EQ(gm().playerChara, 3);
    EXPECT_EQ(nameLabel()->getString(), "Taekwondo");
    // Drawn a little smaller to fit its room, its corner is where it was, within rounding.
    EXPECT_NEAR(nameUpperRight().x, 400.0f, 0.01f);
    EXPECT_NEAR(nameUpperRight().y, 480.0f, 0.01f);
    tapNode(ok());
    EXPECT_TRUE(select()->choiceMade);
    EXPECT_EQ(gm().enemyChara, 12);
}

TEST_F(SelectTest, TheVsScreenComesOneSecondAfterTheConfirmationAndTheFightOneSecondLater) {
    openSelect(0);
    tapNode(entry(1));
    tapNode(ok());
    ASSERT_TRUE(select()->choiceMade);
    EXPECT_EQ(layerChild(SceneSelect::kFlashTag)->getOpacity(), 255);
    EXPECT_FALSE(back()->isVisible());
    tap(600, 300);  // touches are ignored after the confirmation
    EXPECT_FALSE(back()->isVisible());

    // From the confirmation, 60 frames show no change and frame 61 brings the VS screen. After 59
    // more, frame 121 asks for the scene change and frame 122 runs the fight scene.
    ticks(60);
    EXPECT_EQ(layerChild(SceneSelect::kVsTag), nullptr);
    EXPECT_EQ(layerChild(SceneSelect::kCoverTag)->getOpacity(), 0);
    ticks(1);
    EXPECT_EQ(layerChild(SceneSelect::kCoverTag)->getOpacity(), 255);
    // The checked cast gives null both for a missing node and for one that is not a label, so the
    // single assertion below covers both cases before the pointers are used.
    auto* vs = dynamic_cast<eng::Label*>(layerChild(SceneSelect::kVsTag));
    auto* player = dynamic_cast<eng::Label*>(layerChild(SceneSelect::kVsPlayerTag));
    auto* enemy = dynamic_cast<eng::Label*>(layerChild(SceneSelect::kVsEnemyTag));
    ASSERT_TRUE(vs && player && enemy);
    EXPECT_EQ(vs->getString(), "VS");
    EXPECT_EQ(vs->getPosition(), eng::Vec2(400, 240));
    EXPECT_EQ(player->getString(), "Karate02");
    EXPECT_EQ(enemy->getString(), "KickBoxing01");
    // The player's name stands to the upper left of "VS" and the opponent's to the lower right.
    EXPECT_LT(player->getPositionX(), 400);
    EXPECT_GT(player->getPositionY(), 240);
    EXPECT_GT(enemy->getPositionX(), 400);
    EXPECT_LT(enemy->getPositionY(), 240);

    ticks(59);
    EXPECT_FALSE(director().isSceneChangePending());
    ticks(1);
    EXPECT_TRUE(director().isSceneChangePending());
    ticks(1);
    ASSERT_NE(running(), nullptr);
    EXPECT_NE(running()->getChildByTag<SceneFighting>(0), nullptr);
}

TEST_F(SelectTest, TheFightsPicturesBecomeTexturesDuringTheWaitAndTheFightSceneShowsThem) {
    openSelect(0);
    tapNode(entry(1));
    tapNode(ok());
    // Taken after OK because the list depends on both characters, and in this mode the
    // confirmation decides the opponent.
    const std::vector<std::string> pictures = fightPictures(gm().playerChara, gm().enemyChara);
    ASSERT_GE(pictures.size(), 6u) << "both fighters' sheets and banners";
    auto& cache = director().getTextureCache();
    ticks(1);
    EXPECT_EQ(cache.decodingAhead(), pictures.size()) << "asked for at the frame after the choice";
    // The worker decodes while the confirmation and the VS screen run; each tick uploads one. The
    // ticks here leave it real time the way frames do.
    while (cache.decodingAhead() > 0 && select()->leaveFrames < SceneSelect::kLeaveFrames - 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ticks(1);
    }
    // The sheets wait packed, the banners as textures.
    std::map<std::string, const void*> uploaded;
    for (const std::string& name : pictures) {
        if (auto t = cache.get(name)) uploaded[name] = t.get();
        if (auto sheet = cache.getCellSheet(name)) uploaded[name] = sheet.get();
    }
    EXPECT_FALSE(uploaded.empty());
    // The fight scene is due 122 frames after the confirmation, so 125 is enough even if few
    // frames have passed, and the loop stops as soon as the scene is there.
    for (int i = 0; i < 125 && (!running() || !running()->getChildByTag<SceneFighting>(0)); ++i) ticks(1);
    SceneFighting* fight = running() ? running()->getChildByTag<SceneFighting>(0) : nullptr;
    ASSERT_NE(fight, nullptr);
    for (int f = 0; f < 2; ++f) {
        for (int k = 0; k < kSheetsPerFighter; ++k) {
            const eng::CellSheet* sheet = fight->fighterPictures[f].sheets[k].get();
            EXPECT_EQ(fight->fighterPictures[f].placeholders[k], nullptr) << "sheet " << k;
            // A fighter may have no sheet at this place. The placeholder check above applies even
            // then.
            if (sheet == nullptr) continue;
            // A sheet that was not ready when the addresses were noted has nothing to be compared
            // with, so it is passed over. This keeps the test independent of the worker's speed.
            if (uploaded.count(sheet->name()) != 0) {
                EXPECT_EQ(uploaded[sheet->name()], sheet)
                    << sheet->name() << " was loaded again instead of taken";
            }
        }
    }
    EXPECT_EQ(cache.decodingAhead(), 0u) << "the fight took every picture asked for";
}

TEST_F(SelectTest, TheSingleModeOpponentOfStageOneIsCharacterSixWhateverThePlayerChooses) {
    // Slot 5 is character 6 itself, so the list includes the player meeting their own character.
    for (int slot : {0, 5, 11}) {
        SCOPED_TRACE(slot);
        // Drops the scene of the previous round, which had already been confirmed and would
        // otherwise still be on its way to the fight.
        director().reset();
        openSelect(0);
        tapNode(entry(slot));
        tapNode(ok());
        EXPECT_TRUE(select()->choiceMade);
        EXPECT_EQ(gm().enemyChara, 6);
        EXPECT_EQ(gm().scoreCharacter, slot + 1);
    }
}

// The parameter is the second at which the test's clock starts, which makes the seed, and so the
// drawn opponent, repeatable.
class PracticeTest : public SelectTest, public ::testing::WithParamInterface<std::int32_t> {
  protected:
    eng::WallTime startTime() const override { return {GetParam(), 0}; }
};

TEST_P(PracticeTest, PracticeDrawsTheOpponentFromTheGeneratorSeededWithTheTime) {
    openSelect(3);
    eng::random().seed(12345);  // whatever came before, the confirmation seeds with the time
    tapNode(entry(4));
    tapNode(ok());
    // A separate generator with the same seed repeats the draw. One number modulo 12, plus 1,
    // gives a stage from 1 to 12, and the roster turns that stage into a character. A second draw
    // in the scene before this one would change the result.
    eng::Lcg48 expected;
    expected.seed(static_cast<long>(eng::clock().timeSeconds()));
    EXPECT_EQ(gm().enemyChara, roster::opponentForStage(static_cast<int>(expected.next() % 12) + 1));
    EXPECT_EQ(gm().playerChara, 5);
    EXPECT_TRUE(select()->choiceMade);
}

// The seed becomes part of each test's name, as in StartedAt1700000000, which keeps the names
// unique and made only of letters and digits.
INSTANTIATE_TEST_SUITE_P(Seeds, PracticeTest, ::testing::Values(1700000000, 1700000001, 1234567890),
                         [](const auto& info) { return "StartedAt" + std::to_string(info.param); });

TEST_F(SelectTest, TheSceneStartsANewRunRecordInMemory) {
    // Leftovers of an earlier run; the scene has to clear them when it opens, before any choice is
    // made.
    gm().stageNum = 7;
    gm().scoreSum = 300;
    gm().countKo = 4;
    gm().stageHeadShot = 2;
    gm().scoreCharacter = 9;
    openSelect(0);
    EXPECT_EQ(gm().stageNum, 1);
    EXPECT_EQ(gm().scoreSum, 0);
    EXPECT_EQ(gm().countKo, 0);
    EXPECT_EQ(gm().stageHeadShot, 0);
}

}  // namespace

// Follows one choice per person. The player goes from character 1 to 2 with S, to 3 with the
// second controller and to 11 with D. The opponent goes from 1 to 12 with Up and to 11 with the
// first controller.
TEST_F(SelectTest, InVersusEachPersonChoosesWithTheirOwnKeysInTheirOwnStep) {
    gm().versus = true;
    gm().playerChara = 1;
    gm().enemyChara = 1;
    openSelect(GameMode::kFreeFight);
    EXPECT_EQ(nameLabel()->getString(), "1P Karate01");
    keyRelease(eng::KeyCode::Down);  // the right-hand set: not this person's step
    keyRelease(eng::KeyCode::Enter);
    EXPECT_EQ(gm().playerChara, 1);
    EXPECT_EQ(select()->selectStep, 1);

    keyRelease(eng::KeyCode::S);  // the left-hand set's down flick: the next entry
    director().getEventDispatcher().padButtonDown(eng::PadButton::DpadDown, 1);  // a second controller
    director().getEventDispatcher().padButtonUp(eng::PadButton::DpadDown, 1);
    // From slot 2 in the left column to slot 10 in the same row of the right one, which is
    // character 11.
    keyRelease(eng::KeyCode::D);  // the other column
    EXPECT_EQ(gm().playerChara, 11);
    EXPECT_EQ(nameLabel()->getString(), "1P Capoeira");
    keyRelease(eng::KeyCode::J);  // tap: OK
    ticks(26);
    ASSERT_EQ(select()->selectStep, 3);
    EXPECT_EQ(nameLabel()->getString(), "2P Karate01");

    keyRelease(eng::KeyCode::S);
    EXPECT_EQ(gm().enemyChara, 1) << "the left-hand person has chosen";
    keyRelease(eng::KeyCode::Up);  // wraps to the last character
    // With no controller number given, the press comes from the first controller.
    director().getEventDispatcher().padButtonDown(eng::PadButton::DpadUp);
    director().getEventDispatcher().padButtonUp(eng::PadButton::DpadUp);
    EXPECT_EQ(gm().enemyChara, 11) << "the first controller is the right-hand person's";
    keyRelease(eng::KeyCode::Enter);
    EXPECT_TRUE(select()->choiceMade);
    // Both people may hold the same character; the second choice neither skips it nor changes the
    // first.
    EXPECT_EQ(gm().playerChara, 11);
    EXPECT_EQ(gm().enemyChara, 11);
    EXPECT_TRUE(select()->listeners().focus().focused() == nullptr) << "no menu focus in versus";

    // The full wait from the confirmation to the first frame of the fight scene: 61 frames to the
    // VS screen, 60 to the change request and one to carry it out.
    ticks(122);
    SceneFighting* fight = running() ? running()->getChildByTag<SceneFighting>(0) : nullptr;
    ASSERT_NE(fight, nullptr);
    EXPECT_TRUE(fight->versus());
    EXPECT_TRUE(fight->match.opponentByPlayer);
}

// Every character's name, the longest ones included, fits its place: in the first step it ends
// before "Back" and clear of the grid; in the opponent's step, with the grid slid right, it stays
// clear of the grid and on the screen.
TEST_F(SelectTest, EveryNameFitsBesideBackAndTheGridInBothSteps) {
    // Reads every box at the time of the call, so the same check serves the grid on the left and
    // the grid after its slide. The blank entries count too, since the name may not cover them
    // either.
    const auto clearOfTheGrid = [&](const std::string& who) {
        const eng::Rect name = nameLabel()->getBoundingBox();
        for (int i = 0; i < SceneSelect::kSlots; ++i)
            EXPECT_FALSE(name.intersects(entry(i)->getBoundingBox())) << who << ", entry " << i;
        EXPECT_FALSE(name.intersects(back()->getBoundingBox())) << who << " runs under Back";
        EXPECT_GE(name.minX(), 0.0f) << who;
        EXPECT_LE(name.maxX(), 800.0f) << who;
    };
    openSelect(2);
    for (int chara = 1; chara <= SceneSelect::kCharacters; ++chara) {
        tapNode(entry(chara - 1));
        ticks(30);
        clearOfTheGrid(nameLabel()->getString());
    }
    tapNode(ok());
    ticks(30);
    ASSERT_EQ(select()->selectStep, 3);
    // The same touches now choose the opponent, with the name on the other side of the screen. The
    // added word only tells the two rounds apart in a failure message.
    for (int chara = 1; chara <= SceneSelect::kCharacters; ++chara) {
        tapNode(entry(chara - 1));
        ticks(30);
        clearOfTheGrid(nameLabel()->getString() + " (opponent)");
    }
}
