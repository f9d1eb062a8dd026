// The character loader: a complete fixture loads exactly, the text splitter, the derived chain
// lengths, repeated settings and motions, and every kind of invalid file (a table of small broken
// variants of the fixture), which leaves the fighter unfilled and names file, line and reason.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ModelTestSupport.h"
#include "eng/Files.h"
#include "eng/Log.h"

using namespace modeltest;

namespace {

// These tests feed the character loader one complete fixture file and many small variants of it,
// and compare the resulting fighter, problems, warnings and log lines with what is expected. A
// variant is made by text replacement on the fixture string, which then goes to GameManager as
// text; a few tests go through files and the search paths instead. The expected line numbers are
// computed from the variant itself, so they follow the fixture when it is edited. The Loader class
// swaps the log sink and the tests add search paths, both of which outlive a test, so its TearDown
// puts them back.
const std::string kFixtureDir = ZARVOK_MODEL_FIXTURES;

// Binary mode keeps the bytes as they are on disk, so the searches for "\n" and the line counts
// work on the real text. A file that cannot be opened gives an empty string, which SetUp turns
// into a failure.
std::string readFixture() {
    std::ifstream in(kFixtureDir + "/chara_fixture.xml", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int lineOf(const std::string& text, std::size_t position) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(position), '\n'));
}

// Replaces the first `find` at or after the first `anchor` (the start when anchor is empty).
std::string replaceAfter(std::string text, const std::string& anchor, const std::string& find,
                         const std::string& replacement) {
    // The search starts at the anchor's first character, not after it. Tags such as numInTexture
    // recur from motion to motion, so a unique anchor like an actNum picks the motion to change.
    const std::size_t from = anchor.empty() ? 0 : text.find(anchor);
    EXPECT_NE(from, std::string::npos) << anchor;
    const std::size_t at = text.find(find, from);
    EXPECT_NE(at, std::string::npos) << find;
    // The expectations above record a failure but do not stop the function, and replace throws on
    // npos, so the text goes back unchanged.
    if (from == std::string::npos || at == std::string::npos) return text;
    return text.replace(at, find.size(), replacement);
}

std::string withoutMotion(std::string text, int act) {
    const std::size_t anchor = text.find("<actNum>" + std::to_string(act) + "</actNum>");
    // The search runs backwards from the actNum to the nearest opening tag, which selects this
    // motion and not an earlier one. It relies on the fixture's four-space indent and on the
    // action being present.
    const std::size_t begin = text.rfind("    <motion>", anchor);
    // The line break is part of the cut, so the motions before and after stay on lines of their
    // own.
    const std::size_t end = text.find("</motion>\n", anchor) + std::string("</motion>\n").size();
    return text.erase(begin, end - begin);
}

// Common ground for the loader tests: the unchanged fixture text, one fighter to fill, and the log
// lines written during the test. Tests alter copies of the text, so the fixture can serve again
// for a second load or a comparison.
class Loader : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        fixture = readFixture();
        ASSERT_FALSE(fixture.empty());
        // The sink captures this object, so the previous one is kept and must be back in place
        // before the object is destroyed; a later log call would otherwise write into a dead
        // vector.
        previousSink_ =
            eng::setLogSink([this](eng::LogLevel, const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        eng::setLogSink(previousSink_);
        // Search paths are shared by the process. Left in place, they could let a later test find
        // a file it expects to be missing.
        eng::files().clearSearchPaths();
        ModelTest::TearDown();
    }
    CharaLoadStatus load(const std::string& text) {
        // The context is attached before the load and survives it, which is why tests can start a
        // motion afterwards and find its sound in audio_.
        attach(fighter);
        return GameManager::loadCharacterText("variant.xml", text, &fighter);
    }

    std::string fixture;
    Fighter fighter;
    std::vector<std::string> logLines;

  private:
    eng::LogSink previousSink_;
};

TEST_F(Loader, TheFixtureLoadsEveryValueAsWritten) {
    eng::files().addSearchPath(kFixtureDir);
    const CharaLoadStatus status = game_->readDataFromXml_Fighter("chara_fixture.xml", &fighter);
    ASSERT_TRUE(status.ok) << status.message();
    EXPECT_TRUE(status.problems.empty());
    EXPECT_EQ(fighter.number, 3);
    EXPECT_EQ(fighter.name, "Fixture Fighter");
    EXPECT_EQ(fighter.weight, 20);
    EXPECT_EQ(fighter.hpMax, 1000);
    // The file gives a maximum, and the loader also sets the current value and the limit from it,
    // so a loaded fighter starts with full hp and stamina.
    EXPECT_EQ(fighter.hp, 1000);
    EXPECT_EQ(fighter.hpLimit, 1000);
    EXPECT_EQ(fighter.hpRec, 1);
    EXPECT_EQ(fighter.stmnMax, 500);
    EXPECT_EQ(fighter.stamina, 500);
    EXPECT_EQ(fighter.staminaLimit, 500);
    EXPECT_EQ(fighter.stmnRec, 2);
    // The index is the control code: 0 is the None entry, 1 to 3 are the first to third tap, and 6
    // is the second right flick. A -1 there ends the chain.
    const int setA[14] = {100, 1100, 1101, -1, 1102, 1110, -1, 1102, 1120, 1120, 101, 101, 102, 102};
    const int setB[14] = {200, 1100, -1, 9999, 1102, 1110, 1111, 1102, 1120, 1120, 201, 201, 202, 202};
    for (int code = 0; code < 14; ++code) {
        EXPECT_EQ(fighter.ctrlMotion[0][code], setA[code]) << code;
        EXPECT_EQ(fighter.ctrlMotion[1][code], setB[code]) << code;
    }
    // The chain lengths are derived, not read. Set A taps 1100, 1101, -1, which makes 2. Set B
    // taps 1100, -1, 9999, which makes 1, because counting stops at the first -1 and the 9999
    // behind it is never reached.
    EXPECT_EQ(fighter.tapChainMax[0], 2);
    EXPECT_EQ(fighter.tapChainMax[1], 1);
    EXPECT_EQ(fighter.flickChainMax[0], 1);
    EXPECT_EQ(fighter.flickChainMax[1], 2);
    EXPECT_EQ(fighter.maai[0], 150);
    EXPECT_EQ(fighter.maai[1], 160);
    EXPECT_EQ(fighter.maaiFar, 300);
    EXPECT_EQ(fighter.suitableDistance[0], 200);
    EXPECT_EQ(fighter.suitableDistance[1], 250);
    EXPECT_EQ(fighter.avoidanceDistance[0], 100);
    EXPECT_EQ(fighter.avoidanceDistance[1], 120);
    EXPECT_EQ(fighter.thinkStyle[0], 0);
    EXPECT_EQ(fighter.thinkStyle[1], 1);
    EXPECT_EQ(fighter.imageFile[0], "fighters/fixture_0.png");
    EXPECT_EQ(fighter.imageFile[1], "fighters/fixture_1.png");
    // A fighter has eleven sheets, 0 to 10. The ones it does not use hold the word "none" rather
    // than an empty name, and a frame may not refer to them.
    for (int k = 2; k < 11; ++k) EXPECT_EQ(fighter.imageFile[k], "none");
    EXPECT_EQ(fighter.imageDownEffect, "effects/down_fixture.png");

    // Scripts: a trailing comma gives a last token of action 0.
    ASSERT_EQ(fighter.aiScripts.at(0).size(), 2u);
    EXPECT_EQ(fighter.aiScripts.at(0)[0].size(), 2u);
    ASSERT_EQ(fighter.aiScripts.at(0)[1].size(), 1u);
    EXPECT_EQ(fighter.aiScripts.at(0)[1][0].action, 1110);
    EXPECT_EQ(fighter.aiScripts.at(0)[1][0].isLast, 1);
    const auto& lineB = fighter.aiScripts.at(1).at(0);
    ASSERT_EQ(lineB.size(), 3u);
    EXPECT_EQ(lineB[0].action, 1100);
    EXPECT_EQ(lineB[1].action, 1110);
    EXPECT_EQ(lineB[2].action, 0);
    EXPECT_EQ(lineB[2].isLast, 1);

    EXPECT_EQ(fighter.motions.size(), 24u);
    const Motion& jab = fighter.motions.at(1100);
    EXPECT_EQ(jab.actName, "jab");
    EXPECT_EQ(jab.motionNum, 1100);
    EXPECT_EQ(jab.consumeStamina, 20);
    EXPECT_EQ(jab.attackIndex, 1);
    EXPECT_EQ(jab.attackReach, 120);
    EXPECT_EQ(jab.attackTarget, 1);
    EXPECT_EQ(jab.attackPower, 50);
    EXPECT_EQ(jab.attackStopPower, 10);
    EXPECT_EQ(jab.attackStopBack, 12);
    // Exact comparison is sound here and for 1.25 below, since a float holds both values without
    // rounding.
    EXPECT_EQ(jab.counterBy, 1.5f);
    EXPECT_EQ(jab.next, 100);
    EXPECT_EQ(jab.sound, "sound/Swing.mp3");
    EXPECT_EQ(jab.hitsound, "sound/Hit01.mp3");
    ASSERT_EQ(jab.items.size(), 3u);
    EXPECT_EQ(jab.items[2].count, 2);
    EXPECT_EQ(jab.items[2].numInTexture, 7);
    EXPECT_EQ(jab.items[2].ctrlable, 1);
    EXPECT_EQ(fighter.motions.at(1102).counterBy, 1.25f);
    EXPECT_EQ(fighter.motions.at(1101).impact, 1);
    EXPECT_EQ(fighter.motions.at(1120).footInX, -6);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(Loader, AMotionWithAnEmptySoundStartsSilently) {
    ASSERT_TRUE(load(fixture).ok);
    fighter.initialize(1);
    EXPECT_TRUE(fighter.motions.at(1102).sound.empty());
    ASSERT_TRUE(fighter.changeMotion(1102, false));
    EXPECT_TRUE(audio_->effects.empty());
    // The second start is the counterpart: the same fighter and context do play a motion that
    // names a sound, so the silence above comes from the empty name.
    fighter.initialize(1);
    ASSERT_TRUE(fighter.changeMotion(1100, false));
    EXPECT_EQ(audio_->effects, std::vector<std::string>{"sound/Swing.mp3"});
}

TEST_F(Loader, InBetweenPicturesAreReadInOrderAndShownOnTheEntrysFirstSteps) {
    const std::string text = replaceAfter(fixture, "<actNum>1120</actNum>", "<ctrlable>1</ctrlable></item>",
                                          "<ctrlable>1</ctrlable><inbetweens>21,22,121</inbetweens></item>");
    ASSERT_TRUE(load(text).ok);
    const MotionItem& item = fighter.motions.at(1120).items[0];
    EXPECT_EQ(item.inbetweens, (std::vector<int>{21, 22, 121}));
    // Step k of the entry shows in-between k; once they are used up, the entry's own picture.
    const int expected[] = {21, 22, 121, 20, 20};
    for (int step = 0; step < 5; ++step) EXPECT_EQ(item.pictureAt(step), expected[step]) << step;
    // Loading the plain fixture into the same fighter replaces the motion as a whole, so no
    // in-between of the first load remains.
    ASSERT_TRUE(load(fixture).ok);
    EXPECT_TRUE(fighter.motions.at(1120).items[0].inbetweens.empty());
    EXPECT_EQ(fighter.motions.at(1120).items[0].pictureAt(0), 20);
}

// A text with n delimiters gives n + 1 pieces, so an empty text still gives one. Each piece is
// read from its leading number: blanks before it are skipped, anything after it is ignored, no
// number gives 0, and values beyond int clamp to its ends. With "::" as the delimiter, "1::2:3::"
// splits into "1", "2:3" and "", which read as 1, 2 and 0.
TEST(Explode, SplitsAtEveryDelimiterAndReadsEachPieceAsADecimalInteger) {
    struct Case {
        std::string delimiter, text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {",", "1100,1101,1102", {1100, 1101, 1102}},
        {",", "1100,1101,", {1100, 1101, 0}},
        {",", "7", {7}},
        {",", "", {0}},
        {",", ",,", {0, 0, 0}},
        {",", " 12abc,-3,+4", {12, -3, 4}},
        {",", "x1,\n 5 ", {0, 5}},
        {"::", "1::2:3::", {1, 2, 0}},
        {",", "99999999999,-99999999999", {2147483647, -2147483647 - 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(GameManager::explode(c.delimiter, c.text), c.expected) << c.text;
}

// A chain is at least 1 long and grows by one for each following entry until a -1. Taps 1101 and
// 1100 after the first give 3, while -1 and 4242 give 1, and the undefined 4242 is accepted
// because the chain has already ended.
TEST_F(Loader, TapAndFlickChainsAreDerivedFromTheMinusOneEntries) {
    struct Case {
        std::string tap02, tap03, flick02;
        int tapChain, flickChain;
    };
    // Set A. A Tap03 after a Tap02 of -1 is never sent, so it may name anything.
    const Case cases[] = {
        {"1101", "-1", "-1", 2, 1},   {"1101", "1100", "1111", 3, 2}, {"-1", "1100", "-1", 1, 1},
        {"-1", "4242", "1111", 1, 2}, {"-1", "-1", "-1", 1, 1},
    };
    for (const Case& c : cases) {
        // The search text ends with the "<" of the closing tag, so it matches the whole value and
        // not the beginning of a longer number.
        std::string text = replaceAfter(fixture, "", "<ctrlA_Tap02>1101<", "<ctrlA_Tap02>" + c.tap02 + "<");
        text = replaceAfter(text, "", "<ctrlA_Tap03>-1<", "<ctrlA_Tap03>" + c.tap03 + "<");
        text = replaceAfter(text, "", "<ctrlA_RightFlick02>-1<", "<ctrlA_RightFlick02>" + c.flick02 + "<");
        // A new fighter for each case keeps a chain length from the previous case from passing for
        // this one.
        Fighter f;
        const CharaLoadStatus status = GameManager::loadCharacterText("chains.xml", text, &f);
        ASSERT_TRUE(status.ok) << status.message();
        EXPECT_EQ(f.tapChainMax[0], c.tapChain) << c.tap02 << "/" << c.tap03;
        EXPECT_EQ(f.flickChainMax[0], c.flickChain) << c.flick02;
    }
}

TEST_F(Loader, LaterSettingsReplaceEarlierValuesButTheFirstScriptsStay) {
    const std::size_t begin = fixture.find("  <setting>");
    const std::size_t end = fixture.find("  </setting>\n") + std::string("  </setting>\n").size();
    std::string second = fixture.substr(begin, end - begin);
    second = replaceAfter(second, "", "<name>Fixture Fighter</name>", "<name>Second</name>");
    second = replaceAfter(second, "", "<hp_max>1000</hp_max>", "<hp_max>2000</hp_max>");
    // The second block would give key 0 three script lines, the last two being 1102 and 1120.
    // Finding two lines, with 1110 as the second, therefore shows that the first block's scripts
    // were kept.
    second = replaceAfter(second, "", "<ai>1110</ai>", "<ai>1102</ai><ai>1120</ai>");
    // The copy goes directly behind the first block, so the file has two setting elements in a row
    // and the order of reading decides which values remain.
    const std::string text = fixture.substr(0, end) + second + fixture.substr(end);
    ASSERT_TRUE(load(text).ok);
    EXPECT_EQ(fighter.name, "Second");
    EXPECT_EQ(fighter.hpMax, 2000);
    EXPECT_EQ(fighter.hp, 2000);
    ASSERT_EQ(fighter.aiScripts.at(0).size(), 2u);
    EXPECT_EQ(fighter.aiScripts.at(0)[1][0].action, 1110);
}

TEST_F(Loader, ALaterMotionWithTheSameNumberReplacesTheEarlierOne) {
    const std::size_t anchor = fixture.find("<actNum>1120</actNum>");
    const std::size_t begin = fixture.rfind("    <motion>", anchor);
    const std::size_t end = fixture.find("</motion>\n", anchor) + std::string("</motion>\n").size();
    std::string copy = fixture.substr(begin, end - begin);
    // Only footInX differs between the two motions, so -9 shows which of them was kept. The count
    // stays at 24 because motions are stored by number.
    copy = replaceAfter(copy, "", "<footInX>-6</footInX>", "<footInX>-9</footInX>");
    const std::string text = fixture.substr(0, end) + copy + fixture.substr(end);
    ASSERT_TRUE(load(text).ok);
    EXPECT_EQ(fighter.motions.at(1120).footInX, -9);
    EXPECT_EQ(fighter.motions.size(), 24u);
}

TEST_F(Loader, OddButValidTextsLoadAsTheFormatReadsThem) {
    struct Case {
        std::string anchor, find, replacement;
        std::function<void(const Fighter&)> check;
    };
    // A number that cannot be read loads as 0, and leading blanks or a trailing unit do not
    // matter. When an element is repeated inside one block the first counts, so weight stays 20,
    // unlike a repeated setting block, where the later one wins. Picture 123 is valid because it
    // means cell 23 of sheet 1, a sheet the fixture names. An empty sound element is allowed and
    // means silence.
    const Case cases[] = {
        {"", "<maai_far>300</maai_far>", "<maai_far>far</maai_far>",
         [](const Fighter& f) { EXPECT_EQ(f.maaiFar, 0); }},
        {"<actNum>1100</actNum>", "<counterBy>1.5</counterBy>", "<counterBy>big</counterBy>",
         [](const Fighter& f) { EXPECT_EQ(f.motions.at(1100).counterBy, 0.0f); }},
        {"", "<weight>20</weight>", "<weight>20</weight><weight>99</weight>",
         [](const Fighter& f) { EXPECT_EQ(f.weight, 20); }},
        {"", "<weight>20</weight>", "<weight>\n  21 kg</weight>",
         [](const Fighter& f) { EXPECT_EQ(f.weight, 21); }},
        {"<actNum>1120</actNum>", "<numInTexture>20</numInTexture>", "<numInTexture>123</numInTexture>",
         [](const Fighter& f) { EXPECT_EQ(f.motions.at(1120).items[0].numInTexture, 123); }},
        {"<actNum>1100</actNum>", "<sound>sound/Swing.mp3</sound>", "<sound/>",
         [](const Fighter& f) { EXPECT_EQ(f.motions.at(1100).sound, ""); }},
        {"", "<name>Fixture Fighter</name>", "<name>Fix &amp; Co</name>",
         [](const Fighter& f) { EXPECT_EQ(f.name, "Fix & Co"); }},
    };
    for (const Case& c : cases) {
        Fighter f;
        // The status is asserted before the check runs, because the checks look motions up with
        // at(), which throws when the load did not fill them.
        const CharaLoadStatus status = GameManager::loadCharacterText(
            "odd.xml", replaceAfter(fixture, c.anchor, c.find, c.replacement), &f);
        ASSERT_TRUE(status.ok) << c.replacement << "\n" << status.message();
        c.check(f);
    }
}

// --- Invalid files

struct BrokenCase {
    const char* what;
    // Takes the fixture and returns a changed copy, so the cases do not depend on each other or on
    // their order.
    std::function<std::string(const std::string&)> mutate;
    // Its first occurrence is used, so the text has to be specific enough not to appear earlier in
    // the file.
    std::string lineMarker;  // the problem's line is the line of this text in the broken file ...
    std::string reason;      // part of the reason
    // A problem of a whole motion is found through its actNum but reported one line above it,
    // hence the -1 in those cases.
    int lineOffset = 0;      // ... plus this
};

std::function<std::string(const std::string&)> replacing(std::string anchor, std::string find,
                                                         std::string by) {
    // The strings are captured by value because the returned function is kept in a table and runs
    // long after this call's parameters are gone.
    return [=](const std::string& text) { return replaceAfter(text, anchor, find, by); };
}

// Each case makes one change to the fixture. A picture number is sheet times 100 plus cell: 24 is
// cell 24 of sheet 0 and fails on the cell, 1105 is cell 5 of sheet 11 and fails on the sheet, and
// 205 is on sheet 2, which the fixture marks "none". Control entries must name a defined motion
// wherever they can be reached: a third tap of 4242 is refused because the second tap chains on. A
// -1 may end a chain of taps or flicks but is refused for a charge.
const BrokenCase kBroken[] = {
    {"a picture outside the resources", replacing("", "fighters/fixture_0.png", "/etc/passwd"),
     "<imagefile00>", "\"imagefile00\" /etc/passwd must name a picture among the resources"},
    {"a picture above the resources", replacing("", "effects/down_fixture.png", "effects/../../down.png"),
     "<imagedowneffect>",
     "\"imagedowneffect\" effects/../../down.png must name a picture among the resources"},
    {"a missing setting value", replacing("", "<weight>20</weight>\n", ""), "<setting>",
     "missing element \"weight\" in \"setting\""},
    {"a missing motion value", replacing("<actNum>1100</actNum>", "<guardcrush>0</guardcrush>", ""),
     "<actNum>1100</actNum>", "missing element \"guardcrush\" in \"motion\" (actNum 1100)", -1},
    {"a missing frame value", replacing("<actNum>1100</actNum>", "<ctrlable>1</ctrlable>", ""),
     "<numInTexture>7</numInTexture>",
     "missing element \"ctrlable\" in \"item\" of \"motion\" (actNum 1100)"},
    {"a value without text", replacing("", "<hp_rec>1</hp_rec>", "<hp_rec></hp_rec>"), "<hp_rec>",
     "element \"hp_rec\" in \"setting\" has no text"},
    {"a missing None entry", replacing("", "<ctrlB_None>200</ctrlB_None>", ""), "<setting>",
     "missing element \"ctrlB_None\""},
    {"a control naming an undefined action", replacing("", "<ctrlA_Tap01>1100<", "<ctrlA_Tap01>4242<"),
     "<ctrlA_Tap01>", "\"ctrlA_Tap01\" names action 4242, which no motion defines"},
    {"a third tap after a chaining second", replacing("", "<ctrlA_Tap03>-1<", "<ctrlA_Tap03>4242<"),
     "<ctrlA_Tap03>", "\"ctrlA_Tap03\" names action 4242"},
    {"a second flick that chains to nothing",
     replacing("", "<ctrlB_RightFlick02>1111<", "<ctrlB_RightFlick02>4242<"), "<ctrlB_RightFlick02>",
     "\"ctrlB_RightFlick02\" names action 4242"},
    {"a charge gesture set to -1", replacing("", "<ctrlA_TapCharge>1102<", "<ctrlA_TapCharge>-1<"),
     "<ctrlA_TapCharge>", "\"ctrlA_TapCharge\" names action -1"},
    {"a script naming an undefined action", replacing("", "<ai>1110</ai>", "<ai>1110,4242</ai>"),
     "<ai>1110,4242", "script line in \"AiScriptA\" names action 4242"},
    {"a script line without text", replacing("", "<ai>1110</ai>", "<ai></ai>"), "<ai></ai>", "has no text"},
    {"a script without lines", replacing("", "<ai>1100,1110,</ai>", ""), "<AiScriptB>",
     "\"AiScriptB\" has no script line"},
    {"a next naming an undefined action",
     replacing("<actNum>1120</actNum>", "<next>100</next>", "<next>777</next>"), "<next>777</next>",
     "\"next\" of motion 1120 names action 777"},
    {"a missing fixed action", [](const std::string& t) { return withoutMotion(t, 203); }, "<action>",
     "action 203 (guard stance B) is not defined"},
    {"a missing hit reaction", [](const std::string& t) { return withoutMotion(t, 8); }, "<action>",
     "action 8 (hit reaction) is not defined"},
    {"a motion without frames",
     replacing("<actNum>1120</actNum>",
               "<item><count>2</count><numInTexture>20</numInTexture><ctrlable>1</ctrlable></item>", ""),
     "<actNum>1120</actNum>", "has no frame entry", -1},
    {"a cell beyond 23", replacing("<actNum>1120</actNum>", "<numInTexture>20<", "<numInTexture>24<"),
     "<numInTexture>24<", "names cell 24, outside 0 to 23"},
    {"a sheet beyond 10", replacing("<actNum>1120</actNum>", "<numInTexture>20<", "<numInTexture>1105<"),
     "<numInTexture>1105<", "names sheet 11, outside 0 to 10"},
    {"a negative picture", replacing("<actNum>1120</actNum>", "<numInTexture>20<", "<numInTexture>-5<"),
     "<numInTexture>-5<", "is negative"},
    {"a picture on a sheet marked none",
     replacing("<actNum>1120</actNum>", "<numInTexture>20<", "<numInTexture>205<"), "<numInTexture>205<",
     "is on sheet 2, which \"imagefile02\" marks \"none\""},
    {"an in-between that is not a number",
     replacing("<actNum>1120</actNum>", "<ctrlable>1</ctrlable></item>",
               "<ctrlable>1</ctrlable><inbetweens>21,x2</inbetweens></item>"),
     "<inbetweens>", "\"x2\" in the \"inbetweens\" of \"item\" of \"motion\" (actNum 1120)"},
    {"an in-between beyond cell 23",
     replacing("<actNum>1120</actNum>", "<ctrlable>1</ctrlable></item>",
               "<ctrlable>1</ctrlable><inbetweens>21,30</inbetweens></item>"),
     "<inbetweens>", "picture 30 in \"item\" of \"motion\" (actNum 1120) names cell 30"},
    {"an in-between on a sheet marked none",
     replacing("<actNum>1120</actNum>", "<ctrlable>1</ctrlable></item>",
               "<ctrlable>1</ctrlable><inbetweens>21,207</inbetweens></item>"),
     "<numInTexture>20<", "picture 207 of motion 1120 is on sheet 2"},
    {"no first sheet", replacing("", "<imagefile01>fighters/fixture_1.png<", "<imagefile01>none<"),
     "<imagefile01>", "\"imagefile01\" must name a sheet"},
    {"a zero hp_max", replacing("", "<hp_max>1000<", "<hp_max>0<"), "<hp_max>", "\"hp_max\" must be above 0"},
    {"a negative stmn_max", replacing("", "<stmn_max>500<", "<stmn_max>-5<"), "<stmn_max>",
     "\"stmn_max\" must be above 0 (it is -5)"},
    {"no action element",
     [](const std::string& t) {
         // Both tags are renamed together, so the file stays well-formed XML and the loader gets
         // as far as looking for the element instead of stopping at the parser.
         return replaceAfter(replaceAfter(t, "", "<action>", "<actions>"), "", "</action>", "</actions>");
     },
     "<chara>", "missing element \"action\""},
    {"no setting element",
     [](const std::string& t) {
         // The content stays under the unknown name "settings", which shows that the loader goes
         // by the element's name.
         return replaceAfter(replaceAfter(t, "", "<setting>", "<settings>"), "", "</setting>", "</settings>");
     },
     "<chara>", "missing element \"setting\""},
};

TEST_F(Loader, EachKindOfBrokenFileIsRefusedWithItsLineAndReason) {
    for (const BrokenCase& c : kBroken) {
        const std::string text = c.mutate(fixture);
        // A case whose replacement changed nothing would test the intact fixture, so it stops
        // here.
        ASSERT_NE(text, fixture) << c.what;
        // The marker is looked up in the changed text, not in the fixture, because a change can
        // move lines: the case that removes the weight line shifts the rest of the file up by one.
        const std::size_t marker = text.find(c.lineMarker);
        ASSERT_NE(marker, std::string::npos) << c.what;
        const int expectedLine = lineOf(text, marker) + c.lineOffset;

        Fighter f;
        // Values that a load would overwrite. They must still be there afterwards, so the loader
        // may not write to the fighter until the whole file has passed.
        f.name = "untouched";
        f.hp = 7;
        const CharaLoadStatus status = GameManager::loadCharacterText("broken.xml", text, &f);
        EXPECT_FALSE(status.ok) << c.what;
        bool found = false;
        for (const CharaProblem& p : status.problems) {
            // One change may cause several problems, so the case searches for its own by part of
            // the reason; each problem that matches must also carry the expected line.
            if (p.reason.find(c.reason) != std::string::npos) {
                found = true;
                EXPECT_EQ(p.line, expectedLine) << c.what << ": " << p.toString();
                EXPECT_EQ(p.file, "broken.xml");
                // The text form is file, line and reason separated by colons, as in
                // "broken.xml:12: ...".
                EXPECT_EQ(p.toString(), "broken.xml:" + std::to_string(expectedLine) + ": " + p.reason);
            }
        }
        EXPECT_TRUE(found) << c.what << " gave:\n" << status.message();
        // The fighter is left as it was.
        EXPECT_EQ(f.name, "untouched") << c.what;
        EXPECT_EQ(f.hp, 7) << c.what;
        EXPECT_TRUE(f.motions.empty()) << c.what;
        EXPECT_TRUE(f.aiScripts.empty()) << c.what;
        // Validation alone agrees.
        EXPECT_EQ(GameManager::validateCharacterText("broken.xml", text).problems.size(),
                  status.problems.size());
    }
}

// Values that load but look unmeant: the file stays valid and the warning names the line.
const BrokenCase kDoubtful[] = {
    {"a number with a unit", replacing("", "<weight>20</weight>", "<weight>20 kg</weight>"), "<weight>",
     "\"weight\" in \"setting\" reads as 20: \"20 kg\" is not a plain whole number"},
    {"a word for a number", replacing("", "<maai_far>300<", "<maai_far>far<"), "<maai_far>",
     "\"maai_far\" in \"setting\" reads as 0"},
    {"a word for counterBy", replacing("<actNum>1100</actNum>", "<counterBy>1.5<", "<counterBy>x1.5<"),
     "<counterBy>x1.5<", "\"counterBy\" in \"motion\" (actNum 1100) reads as 0"},
    {"an infinite counterBy", replacing("<actNum>1100</actNum>", "<counterBy>1.5<", "<counterBy>inf<"),
     "<counterBy>inf<", "\"counterBy\" in \"motion\" (actNum 1100) reads as 0"},
    {"an impact the banner has no band for", replacing("<actNum>1101</actNum>", "<impact>1<", "<impact>3<"),
     "<impact>3<", "\"impact\" 3 in \"motion\" (actNum 1101) is not 0, 1 or 2"},
    {"a negative impact", replacing("<actNum>1101</actNum>", "<impact>1<", "<impact>-1<"), "<impact>-1<",
     "\"impact\" -1 in \"motion\" (actNum 1101) is not 0, 1 or 2"},
    {"a light fighter", replacing("", "<weight>20</weight>", "<weight>6</weight>"), "<weight>",
     "\"weight\" 6 is below 8"},
    {"a huge hp maximum", replacing("", "<hp_max>1000<", "<hp_max>8000000<"), "<hp_max>",
     "\"hp_max\" 8000000 is above 1000000"},
    {"a huge stamina maximum", replacing("", "<stmn_max>500<", "<stmn_max>2147483647<"), "<stmn_max>",
     "\"stmn_max\" 2147483647 is above 1000000"},
    {"an unknown think style", replacing("", "<ThinkStyleB>1<", "<ThinkStyleB>3<"), "<ThinkStyleB>",
     "\"ThinkStyleB\" 3 is not a think style"},
    {"a ctrlable of 2", replacing("<actNum>1120</actNum>", "<ctrlable>1<", "<ctrlable>2<"), "<ctrlable>2<",
     "\"ctrlable\" 2 in \"item\" of \"motion\" (actNum 1120) is neither 0 nor 1"},
    {"an attack of no kind", replacing("<actNum>1100</actNum>", "<attackTarget>1<", "<attackTarget>0<"),
     "<actNum>1100</actNum>", "\"motion\" (actNum 1100) has a reach but attack kind 0, outside 1 to 7", -1},
    {"an attack frame past the end", replacing("<actNum>1100</actNum>", "<attackIndex>1<", "<attackIndex>3<"),
     "<actNum>1100</actNum>", "\"attackIndex\" 3 names no frame entry", -1},
};

// These values are odd but usable, so the load succeeds and the remark goes into warnings instead
// of problems. The border between the two runs through single fields: an hp_max of 0 is refused,
// while 8000000 loads with a warning because it is above 1000000.
TEST_F(Loader, DoubtfulValuesLoadWithAWarningOnTheirLine) {
    // The fixture itself gives no warning, so a warning found below is due to the case's change.
    EXPECT_TRUE(GameManager::validateCharacterText("fixture.xml", fixture).warnings.empty());
    for (const BrokenCase& c : kDoubtful) {
        const std::string text = c.mutate(fixture);
        const std::size_t marker = text.find(c.lineMarker);
        ASSERT_NE(marker, std::string::npos) << c.what;
        const int expectedLine = lineOf(text, marker) + c.lineOffset;
        Fighter f;
        const CharaLoadStatus status = GameManager::loadCharacterText("doubtful.xml", text, &f);
        EXPECT_TRUE(status.ok) << c.what << "\n" << status.message();
        // A warning must not cost any content: the motions are still complete.
        EXPECT_EQ(f.motions.size(), 24u) << c.what;
        bool found = false;
        for (const CharaProblem& w : status.warnings) {
            // Other warnings may accompany the expected one and are passed over.
            if (w.reason.find(c.reason) == std::string::npos) continue;
            found = true;
            EXPECT_EQ(w.line, expectedLine) << c.what << ": " << w.toString();
        }
        EXPECT_TRUE(found) << c.what;
    }
}

TEST_F(Loader, UnreadableAndMalformedFilesLogTheRootElementMessage) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "zarvok_model_loader";
    std::filesystem::create_directories(dir);
    // Without its closing tag the motion is left open, so the parser fails before any value is
    // looked at.
    const std::string malformed = replaceAfter(fixture, "<actNum>1100</actNum>", "</motion>", "");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before it is loaded.
    std::ofstream(dir / "malformed.xml", std::ios::binary) << malformed;
    std::ofstream(dir / "empty.xml", std::ios::binary) << "";
    std::ofstream(dir / "broken.xml", std::ios::binary)
        << replaceAfter(fixture, "", "<hp_max>1000<", "<hp_max>0<");
    eng::files().addSearchPath(dir.string());

    struct Case {
        std::string file;
        std::string reason;
        // True when the log must hold the root element message once. That is the case when no
        // document comes out of the file; broken.xml parses, and its bad value is reported without
        // that message.
        bool rootMessage;
        bool hasLine;
    };
    // The empty reason for empty.xml is found in any text, so that case checks that a problem
    // exists and has no line, but not its wording.
    const Case cases[] = {
        {"missing.xml", "cannot read the file", true, false},
        {"malformed.xml", "not well-formed XML", true, true},
        {"empty.xml", "", true, false},
        {"broken.xml", "\"hp_max\" must be above 0", false, true},
    };
    for (const Case& c : cases) {
        // The message is counted exactly, so lines from the previous case have to go first.
        logLines.clear();
        Fighter f;
        f.hp = 7;
        const CharaLoadStatus status = game_->readDataFromXml_Fighter(c.file.c_str(), &f);
        EXPECT_FALSE(status.ok) << c.file;
        ASSERT_FALSE(status.problems.empty()) << c.file;
        EXPECT_EQ(status.problems[0].file, c.file);
        EXPECT_NE(status.problems[0].reason.find(c.reason), std::string::npos) << status.message();
        // A line that is not above 0 means the problem belongs to the file as a whole, as when it
        // cannot be read.
        EXPECT_EQ(status.problems[0].line > 0, c.hasLine) << status.message();
        EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "xml:rootElement-get"), c.rootMessage ? 1 : 0)
            << c.file;
        EXPECT_EQ(f.hp, 7);
        EXPECT_TRUE(f.motions.empty());
    }
    // readDataFromXml only parses: it gives null for a missing or malformed file but a document
    // for broken.xml, because the check of hp_max comes later.
    EXPECT_EQ(game_->readDataFromXml("missing.xml"), nullptr);
    EXPECT_EQ(game_->readDataFromXml("malformed.xml"), nullptr);
    ASSERT_NE(game_->readDataFromXml("broken.xml"), nullptr);
    std::filesystem::remove_all(dir);
}

TEST_F(Loader, ValidatingAFileByNameReadsItThroughTheSearchPaths) {
    eng::files().addSearchPath(kFixtureDir);
    EXPECT_TRUE(GameManager::validateCharacterFile("chara_fixture.xml").ok);
    const CharaLoadStatus broken = GameManager::validateCharacterFile("chara_fixture_broken.xml");
    EXPECT_FALSE(broken.ok);
    // Three problems from one file show that validation goes on after the first one and collects
    // the rest.
    EXPECT_EQ(broken.problems.size(), 3u) << broken.message();
    const CharaLoadStatus missing = GameManager::validateCharacterFile("nowhere.xml");
    ASSERT_EQ(missing.problems.size(), 1u);
    // With no line to name, the message goes straight from the file name to the reason.
    EXPECT_EQ(missing.message(), "nowhere.xml: cannot read the file");
}

TEST(CharacterFiles, EachCharacterNumberHasItsFileAndOthersFallBackToTheFirst) {
    // Index 0 holds the fallback, which is the same file as that of character 1; indexes 1 to 12
    // are the character numbers themselves.
    const char* const expected[13] = {
        "xml/chara_karate01.xml",   "xml/chara_karate01.xml",    "xml/chara_karate02.xml",
        "xml/chara_box01.xml",      "xml/chara_box02.xml",       "xml/chara_box03.xml",
        "xml/chara_kick01.xml",     "xml/chara_kick02.xml",      "xml/chara_muaythai01.xml",
        "xml/chara_muaythai02.xml", "xml/chara_hakkyokuken.xml", "xml/chara_capoeira.xml",
        "xml/chara_tequondo.xml",
    };
    for (int n = 1; n <= 12; ++n) EXPECT_STREQ(characterFileFor(n), expected[n]) << n;
    // These are the values just outside the range on both sides, 0 and 13, and two further ones, a
    // negative and a large number.
    for (int n : {0, 13, -1, 1000}) EXPECT_STREQ(characterFileFor(n), expected[0]) << n;
}

}  // namespace
