// Every shipped character in a fight scene: built from its own file and pictures, played for ten
// seconds of gestures against its stage opponent without the scene losing its footing; a mirror
// match dresses the opponent in the costume's alternate colours.
#include "SceneTestSupport.h"

#include <chrono>
#include <thread>

#include "FighterSheets.h"
#include "Roster.h"
#include "eng/Sprite.h"

namespace {

// Plays the shipped characters from the real resource directory and checks the pictures they load.
// One part sends a fixed run of gestures through the scene for each character, then checks that
// the sprites and positions still make sense. The rest compares sheet names with the fighters'
// image lists, covering mirror matches, and follows the texture cache from a won stage into the
// next one. Tests that need the generated character files skip themselves when those are absent.
class RealCharacters : public FightSceneTest, public ::testing::WithParamInterface<int> {
  protected:
    // The paths are replaced after the base set-up, so none that it left can supply a file in
    // place of the shipped one.
    void SetUp() override {
        FightSceneTest::SetUp();
        eng::files().clearSearchPaths();
        eng::files().addSearchPath(ZARVOK_TEST_RESOURCES);
    }
};

// The same resources without a parameter, for tests that pick their own pair of characters.
class RealCharactersMirror : public FightSceneTest {
  protected:
    void SetUp() override {
        FightSceneTest::SetUp();
        eng::files().clearSearchPaths();
        eng::files().addSearchPath(ZARVOK_TEST_RESOURCES);
    }
};

}  // namespace

// Forty gestures at most, one every 15 steps over 600 steps, which is ten seconds. The loop ends
// early if the fight leaves phase 4, so the checks below have to hold after a knock-out too.
TEST_P(RealCharacters, FightTenSecondsOfGesturesAgainstTheirStageOpponent) {
    const int chara = GetParam();
    if (!eng::files().exists(characterFileFor(chara))) GTEST_SKIP() << "no generated character files";
    SceneFighting* s = start(2, chara, roster::opponentForStage(chara));
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->loadFailed) << s->loadError;
    EXPECT_FALSE(s->match.player->name.empty());
    skipLeadIn();
    // The offsets from press to release; those of {0, 0} are taps.
    const eng::Vec2 flicks[] = {{0, 0}, {60, 0}, {0, 0}, {-60, 0}, {0, 60}, {0, -60}, {60, 0}, {0, 0}};
    for (int step = 0; step < 600 && s->match.fightPhase == 4; ++step) {
        if (step % 15 == 0) {
            // Step 45 is gesture 3, a flick to the left; step 120 is gesture 8, which starts the
            // table again.
            const eng::Vec2 d = flicks[(step / 15) % 8];
            down(at::open);
            // Every third gesture is held 100 ms longer. Since 3 and 8 share no factor, these fall
            // on entries 0, 3, 6, 1, 4, 7, 2 and 5, so by step 315 each entry has been charged
            // once.
            if (step % 45 == 0) clock->advanceMicros(100000);  // now and then a charged gesture
            ticks(1);
            move(at::open + d);
            up(at::open + d);
        } else {
            ticks(1);
        }
        // Halfway through, the other control set takes over, so its moves are played as well.
        if (step == 300) touch(at::switchButton);
    }
    for (int index = 0; index < 2; ++index) {
        const auto* sprite = s->ringSprite->getChildByTag<eng::Sprite>(index == 0 ? 4 : 3);
        // The picture shown is a cell of one of the fighter's own sheets, through its canvas.
        const FighterPictures& pictures = s->fighterPictures[index];
        EXPECT_EQ(sprite->getTexture(), pictures.canvas->texture().get());
        // A sheet slot may be empty, hence the null test; one match among the slots is enough.
        bool ownSheet = false;
        for (const auto& sheet : pictures.sheets)
            ownSheet = ownSheet || (sheet && sheet.get() == pictures.canvas->sheet());
        EXPECT_TRUE(ownSheet) << "character " << chara << " sprite " << index;
    }
    const float ringWidth = s->ringSprite->getContentSize().width;
    for (const Fighter* f : {s->match.player.get(), s->match.opponent.get()}) {
        EXPECT_GE(f->posX, 0.0f);
        EXPECT_LE(f->posX, ringWidth);
    }
    // The player starts on the left, and no move may carry the fighters past each other.
    EXPECT_LT(s->match.player->posX, s->match.opponent->posX);
}

// Range leaves out its upper end, so kCount + 1 is needed to reach the last character. The roster
// names become test names.
INSTANTIATE_TEST_SUITE_P(Shipped, RealCharacters, ::testing::Range(1, roster::kCount + 1),
                         [](const auto& info) { return std::string(roster::character(info.param).name); });

// The suffix goes before the extension of the file name. The dot in the directory box.v2 must not
// be taken for one, and a name without an extension gets the suffix at its end.
TEST(FighterSheets, AlternateColourSheetsAreNamedBesideTheirSheet) {
    const struct {
        const char* sheet;
        const char* alternate;
    } cases[] = {{"fighters/karate01_1.png", "fighters/karate01_1_alt.png"},
                 {"fighters/box.v2/boxer03_0.png", "fighters/box.v2/boxer03_0_alt.png"},
                 {"fighters/box.v2/boxer03_0", "fighters/box.v2/boxer03_0_alt"}};
    for (const auto& c : cases) EXPECT_EQ(alternateColourSheet(c.sheet), c.alternate) << c.sheet;
    // The alternate is chosen only when both flags are set; with either one false the plain sheet
    // is loaded.
    EXPECT_EQ(sheetFileToLoad("a.png", true, true), "a_alt.png");
    EXPECT_EQ(sheetFileToLoad("a.png", false, true), "a.png");
    EXPECT_EQ(sheetFileToLoad("a.png", true, false), "a.png");
}

TEST_F(RealCharactersMirror, TheOpponentOfAMirrorMatchWearsTheAlternateColours) {
    if (!eng::files().exists(characterFileFor(1))) GTEST_SKIP() << "no generated character files";
    SceneFighting* s = start(2, 1, 1);
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->loadFailed) << s->loadError;
    for (int k = 0; k < 11; ++k) {
        // Slots marked "none" have no picture to compare.
        if (s->match.player->imageFile[k] == "none") continue;
        SCOPED_TRACE(k);
        ASSERT_TRUE(s->fighterPictures[0].sheets[k] && s->fighterPictures[1].sheets[k]);
        EXPECT_EQ(s->fighterPictures[0].sheets[k]->name(), s->match.player->imageFile[k]);
        EXPECT_EQ(s->fighterPictures[1].sheets[k]->name(),
                  alternateColourSheet(s->match.opponent->imageFile[k]));
        EXPECT_EQ(s->fighterPictures[1].placeholders[k], nullptr);
    }
}

TEST_F(RealCharactersMirror, DifferentCharactersWearTheirOwnColours) {
    if (!eng::files().exists(characterFileFor(1))) GTEST_SKIP() << "no generated character files";
    SceneFighting* s = start(2, 1, 2);
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->loadFailed) << s->loadError;
    ASSERT_NE(s->fighterPictures[1].sheets[1], nullptr);
    EXPECT_EQ(s->fighterPictures[1].sheets[1]->name(), s->match.opponent->imageFile[1]);
}

// One pair differs and the other is a mirror match, so the list has to name the alternate sheets
// too. Comparing whole vectors checks the order and any repeats: player's sheets, opponent's
// sheets, then banners.
TEST_F(RealCharactersMirror, AFightsPicturesListTheSheetsAndBannersTheSceneLoadsInItsOrder) {
    if (!eng::files().exists(characterFileFor(1))) GTEST_SKIP() << "no generated character files";
    for (const auto& [player, enemy] : {std::pair{1, 2}, std::pair{4, 4}}) {
        SCOPED_TRACE(std::to_string(player) + " against " + std::to_string(enemy));
        eng::Director::getInstance().reset();
        SceneFighting* s = start(2, player, enemy);
        ASSERT_NE(s, nullptr);
        ASSERT_FALSE(s->loadFailed) << s->loadError;
        std::vector<std::string> loaded;
        for (int f = 0; f < 2; ++f)
            for (const std::string& name : s->fighterPictures[f].names()) loaded.push_back(name);
        for (const auto& t : s->downEffectTextures) loaded.push_back(t->name());
        EXPECT_EQ(fightPictures(player, enemy), loaded);
    }
}

// Wins stage 1, waits for the second opponent's pictures to be decoded, then moves on and checks
// which sheets are still alive.
TEST_F(RealCharactersMirror,
       AWonStageOfARunDecodesTheNextOpponentsSheetsAheadAndTheNextStageFreesTheOldOnes) {
    if (!eng::files().exists(characterFileFor(1))) GTEST_SKIP() << "no generated character files";
    SceneFighting* s = start(0, 1, roster::opponentForStage(1), 1);
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->loadFailed) << s->loadError;
    skipLeadIn();
    s->match.opponent->posX = s->match.player->posX + 100;  // within the player's punch
    winByKnockOut();
    auto& cache = eng::Director::getInstance().getTextureCache();
    EXPECT_GT(cache.decodingAhead(), 0u) << "asked for when the scoreboard came";
    // The worker runs in real time: each tick leaves it 10 ms, at most 30 s.
    for (int i = 0; i < 3000 && cache.decodingAhead() > 0; ++i) {
        // The decoding thread does not follow the test's clock, so ticks alone would not give it
        // time to work.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ticks(1);
    }
    // The loop also ends when its 30 seconds are up, so this tells a finished decode from a
    // timeout.
    EXPECT_EQ(cache.decodingAhead(), 0u);
    // The sheets wait packed, the banners as textures.
    for (const std::string& name : fightSheets(1, roster::opponentForStage(2)))
        EXPECT_NE(cache.getCellSheet(name), nullptr) << name;
    for (const std::string& name : fightBanners(1, roster::opponentForStage(2))) {
        ASSERT_NE(cache.get(name), nullptr) << name;
        EXPECT_FALSE(cache.get(name)->isPlaceholder()) << name;
    }

    // The next stage keeps nothing of the first one's opponent, and holds only its two fighters'
    // sheets, the player's the same ones as before.
    std::vector<std::weak_ptr<const eng::CellSheet>> firstOpponent, player;
    // Weak pointers only: a shared pointer kept here would hold the sheets alive and the expiry
    // check could not succeed.
    for (const auto& sheet : s->fighterPictures[1].sheets)
        if (sheet) firstOpponent.push_back(sheet);
    for (const auto& sheet : s->fighterPictures[0].sheets)
        if (sheet) player.push_back(sheet);
    // With an empty list the expiry loop below would pass without checking anything.
    ASSERT_FALSE(firstOpponent.empty());
    touch(at::boardOk);
    // The tick lets the director change scenes. From here on s serves only for comparing
    // addresses.
    ticks(1);
    SceneFighting* next = running();
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, s);
    for (const auto& sheet : firstOpponent)
        EXPECT_TRUE(sheet.expired()) << "a first-stage sheet is still held";
    // The player's sheets must outlive the change, since the next stage uses the same ones.
    for (std::size_t k = 0; k < player.size(); ++k) EXPECT_FALSE(player[k].expired()) << k;
    std::vector<std::string> held;
    for (const auto& pictures : next->fighterPictures)
        for (const std::string& name : pictures.names()) held.push_back(name);
    // The order counts here as well: the player's sheets first, then those of the second opponent.
    EXPECT_EQ(held, fightSheets(1, roster::opponentForStage(2)));
}
