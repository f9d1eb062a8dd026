// The twelve character files as the fight uses them: they load under their numbers, every gesture
// and script line starts a motion whose chain comes back to the set's stance, the numbers keep to
// the rules the match relies on, the pictures they name are drawn on their sheet layouts, and every
// character has its tutorial pages.
#include <picojson.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include "ContentSupport.h"
#include "eng/Random.h"

namespace contenttest {
namespace {

constexpr int kTap02 = 2, kTap03 = 3, kRightFlick02 = 6;

bool isIdleOf(int set, int act) {
    return act >= 100 * (set + 1) && act <= 100 * (set + 1) + 3;
}
bool isFixedReaction(int act) {
    return act >= 0 && act <= 10;
}

// The codes the touch controls can send in a set: a chain shortened by -1 never sends the rest.
std::vector<int> sentCodes(const Fighter& f, int set) {
    std::vector<int> codes;
    for (int code = 1; code <= 13; ++code) {
        if (code == kTap02 && f.ctrlMotion[set][kTap02] == -1) continue;
        if (code == kTap03 && (f.ctrlMotion[set][kTap03] == -1 || f.ctrlMotion[set][kTap02] == -1)) continue;
        if (code == kRightFlick02 && f.ctrlMotion[set][kRightFlick02] == -1) continue;
        codes.push_back(code);
    }
    return codes;
}

// Every motion a set can start on its own: its gestures and its script actions.
std::set<int> startableActions(const Fighter& f, int set) {
    std::set<int> acts;
    for (int code : sentCodes(f, set)) acts.insert(f.ctrlMotion[set][code]);
    for (const auto& line : f.aiScripts.at(set)) {
        for (const AIToken& t : line) acts.insert(t.action);
    }
    return acts;
}

// The actions visited from `start` by following "next" until the set's idle family is reached;
// empty when the chain leaves the set, falls into a reaction or loops.
std::vector<int> chainToIdle(const Fighter& f, int set, int start) {
    std::vector<int> visited;
    int act = start;
    for (int hops = 0; hops < 32; ++hops) {
        visited.push_back(act);
        if (isIdleOf(set, act)) return visited;
        const auto it = f.motions.find(act);
        if (it == f.motions.end() || isFixedReaction(act) || isIdleOf(1 - set, act)) return {};
        act = it->second.next;
    }
    return {};
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Pose names of a sheet layout, by sheet index and cell ("" = empty cell); the files of the sheets.
struct SheetLayout {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::string> files;
};

SheetLayout readLayout(const std::string& key, int number, std::string& error) {
    SheetLayout layout;
    picojson::value doc;
    error = picojson::parse(doc, readText(kAssets + "/fighters/sheets/" + key + ".json"));
    if (!error.empty()) return layout;
    if (!doc.is<picojson::object>()) {
        error = "the layout is not an object";
        return layout;
    }
    const picojson::object& root = doc.get<picojson::object>();
    if (!root.count("key") || root.at("key").to_str() != key || !root.count("character") ||
        root.at("character").to_str() != std::to_string(number) || !root.count("sheets") ||
        !root.at("sheets").is<picojson::array>()) {
        error = "the layout does not name character " + std::to_string(number) + " \"" + key +
                "\" with its sheets";
        return layout;
    }
    for (const picojson::value& sheet : root.at("sheets").get<picojson::array>()) {
        const picojson::object& s = sheet.get<picojson::object>();
        layout.files.push_back(s.at("file").to_str());
        std::vector<std::string> cells;
        for (const picojson::value& c : s.at("cells").get<picojson::array>()) {
            cells.push_back(c.is<std::string>() ? c.get<std::string>() : "");
        }
        layout.cells.push_back(cells);
    }
    return layout;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A pose that shows no blow: stances, steps, guards and the wind-ups before a blow.
bool isPreparingPose(const std::string& pose) {
    return startsWith(pose, "stance") || startsWith(pose, "step_") || startsWith(pose, "guard") ||
           startsWith(pose, "ginga") || startsWith(pose, "low_stance") || endsWith(pose, "_wind") ||
           endsWith(pose, "_chamber") || pose == "spin_turn" || pose == "axe_up" || pose == "recover";
}

class EveryCharacter : public ContentTest, public ::testing::WithParamInterface<CharacterCase> {};

TEST_P(EveryCharacter, LoadsUnderItsNumberAndNameAndPassesTheChecker) {
    const CharacterCase& c = GetParam();
    const CharaLoadStatus checked = GameManager::validateCharacterFile(characterFileFor(c.number));
    EXPECT_TRUE(checked.ok) << checked.message();
    const auto f = load(c.number);
    EXPECT_EQ(f->number, c.number);
    EXPECT_EQ(f->name, c.name);
    EXPECT_EQ(f->imageDownEffect, std::string("effects/down_") + pictureKey(c) + ".png");
    // Knock-back only decays for weights above 9; a light fighter must still shed it.
    EXPECT_GE(f->weight, 12);
}

TEST_P(EveryCharacter, EveryGestureOfBothSetsStartsAMoveOfItsOwn) {
    const auto f = load(GetParam().number);
    for (int set = 0; set < 2; ++set) {
        for (int code = 1; code <= 13; ++code) {
            const int act = f->ctrlMotion[set][code];
            if (act == -1) {
                EXPECT_TRUE(code == kTap02 || code == kTap03 || code == kRightFlick02)
                    << "set " << set << " code " << code << " has no move";
                continue;
            }
            EXPECT_TRUE(f->motions.count(act)) << "set " << set << " code " << code << " names " << act;
            EXPECT_FALSE(isFixedReaction(act)) << "set " << set << " code " << code << " starts a reaction";
        }
        EXPECT_GE(f->tapChainMax[set], 1);
        EXPECT_GE(f->flickChainMax[set], 1);
    }
}

TEST_P(EveryCharacter, EveryChainOfGesturesAndScriptsReturnsToTheStanceOfItsSet) {
    const auto f = load(GetParam().number);
    for (int set = 0; set < 2; ++set) {
        ASSERT_TRUE(f->aiScripts.count(set));
        EXPECT_GE(f->aiScripts.at(set).size(), 3u) << "set " << set << " needs several script lines";
        for (int act : startableActions(*f, set)) {
            EXPECT_FALSE(chainToIdle(*f, set, act).empty()) << "set " << set << ": the chain from " << act
                                                            << " does not come back to " << 100 * (set + 1);
        }
        for (int k = 0; k < 4; ++k) {
            const int idle = 100 * (set + 1) + k;
            ASSERT_TRUE(f->motions.count(idle));
            EXPECT_TRUE(isIdleOf(set, f->motions.at(idle).next)) << idle << " leaves the idle family";
        }
    }
}

TEST_P(EveryCharacter, NoMoveOrScriptLineCostsMoreThanFullStamina) {
    const auto f = load(GetParam().number);
    for (const auto& [act, m] : f->motions) {
        EXPECT_GE(m.consumeStamina, 0) << act;
        EXPECT_LE(m.consumeStamina, f->stmnMax) << act << " " << m.actName;
    }
    for (const auto& [set, lines] : f->aiScripts) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            int cost = 0;
            for (const AIToken& t : lines[i]) cost += f->motions.at(t.action).consumeStamina;
            EXPECT_LE(cost, f->stmnMax) << "script " << set << " line " << i << " can never be played out";
        }
    }
}

TEST_P(EveryCharacter, MotionsKeepToTheRulesTheFightRelyOn) {
    const auto f = load(GetParam().number);
    for (const auto& [act, m] : f->motions) {
        SCOPED_TRACE(std::to_string(act) + " " + m.actName);
        ASSERT_FALSE(m.items.empty());
        if (m.attackReach == 0) {
            // Standing in a motion without a blow must never count as being countered.
            EXPECT_EQ(m.attackIndex, -1);
        } else {
            EXPECT_GE(m.attackIndex, 0);
            EXPECT_LT(m.attackIndex, static_cast<int>(m.items.size()));
            EXPECT_GE(m.attackTarget, 1);
            EXPECT_LE(m.attackTarget, 7);
            EXPECT_GT(m.attackPower, 0);
            // Fighters stop with their centres 96 apart and the body box is 64 wide: a shorter
            // blow could never land.
            EXPECT_GE(m.attackReach + 32, 97);
            EXPECT_GE(m.counterBy, 1.0f);
        }
        for (std::size_t i = 0; i + 1 < m.items.size(); ++i) {
            // A held entry before the last would freeze the motion where nothing moves it on.
            EXPECT_GE(m.items[i].count, 0) << "entry " << i;
        }
    }
    for (int set = 0; set < 2; ++set) {
        const int guardStance = 100 * (set + 1) + 3;
        const bool guards = GetParam().hasGuard;
        for (int k = 0; k < 4; ++k) {
            const int act = 100 * (set + 1) + k;
            if (act == guardStance && guards) continue;
            const Motion& idle = f->motions.at(act);
            SCOPED_TRACE(std::to_string(act));
            EXPECT_EQ(idle.consumeStamina, 0);
            EXPECT_EQ(idle.attackReach, 0);
            for (const MotionItem& it : idle.items) EXPECT_EQ(it.ctrlable, 1);
        }
        if (!guards) continue;
        // A held Guard requests the stance at every step and pays for every request: it must cost
        // more than a step regenerates, or a held guard never tires. The computer starts it once
        // and pays once per stance, so the stance must take no command (a request then restarts it
        // only at its end) and must cost less than it regenerates over its length, or the
        // computer's guard, its rest when tired, would empty it instead.
        const Motion& guard = f->motions.at(guardStance);
        SCOPED_TRACE(std::to_string(guardStance));
        EXPECT_EQ(guard.attackReach, 0);
        EXPECT_GT(guard.consumeStamina, f->stmnRec);
        int steps = 0;
        for (const MotionItem& it : guard.items) {
            EXPECT_EQ(it.ctrlable, 0);
            ASSERT_GE(it.count, 0);
            steps += it.count * 2 + 1;
        }
        EXPECT_LT(guard.consumeStamina, f->stmnRec * steps);
    }
    for (int act = 0; act <= 2; ++act) {
        const Motion& down = f->motions.at(act);
        EXPECT_LT(down.items.back().count, 0) << "down " << act << " must end held";
        // At exactly 0 hp the stage goes on: the fighter on the floor must neither be out of reach
        // of the blow that would end it nor be stuck there for the rest of the round.
        EXPECT_NE(down.hitState, 3) << "down " << act;
        EXPECT_EQ(down.items.back().ctrlable, 1) << "down " << act;
    }
    for (int act = 4; act <= 10; ++act) {
        const Motion& r = f->motions.at(act);
        if (act != 10) {
            EXPECT_GE(r.items.size(), 2u) << "reaction " << act << " needs an entry held for the stun";
        }
        for (const MotionItem& it : r.items) EXPECT_EQ(it.ctrlable, 0) << "reaction " << act;
        EXPECT_EQ(r.consumeStamina, 0) << "reaction " << act;
    }
    EXPECT_EQ(f->motions.at(10).guardpoint, 2);
}

TEST_P(EveryCharacter, GuardStancesGuardExceptForTheBrawler) {
    const auto f = load(GetParam().number);
    const int expected = GetParam().hasGuard ? 2 : 0;
    EXPECT_EQ(f->motions.at(103).guardpoint, expected);
    EXPECT_EQ(f->motions.at(203).guardpoint, expected);
}

TEST_P(EveryCharacter, EveryPictureIsACellOfTheSheetLayoutAndShowsWhatTheMotionDoes) {
    const CharacterCase& c = GetParam();
    const auto f = load(c.number);
    std::string error;
    const SheetLayout layout = readLayout(pictureKey(c), c.number, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_GE(layout.files.size(), 2u) << "sheets 0 and 1 are needed";
    for (int k = 0; k < 11; ++k) {
        const std::string expected = k < static_cast<int>(layout.files.size()) ? layout.files[k] : "none";
        EXPECT_EQ(f->imageFile[k], expected) << "sheet " << k;
    }
    EXPECT_EQ(layout.files[1], std::string("fighters/") + pictureKey(c) + "_1.png");
    const auto poseOf = [&](int picture) -> std::string {
        const std::size_t sheet = static_cast<std::size_t>(picture / 100);
        const std::size_t cell = static_cast<std::size_t>(picture % 100);
        if (sheet >= layout.cells.size() || cell >= layout.cells[sheet].size()) return "";
        return layout.cells[sheet][cell];
    };
    EXPECT_TRUE(startsWith(poseOf(100), "stance") || startsWith(poseOf(100), "ginga"))
        << "the fight's first picture (sheet 1, cell 0) is " << poseOf(100);
    for (const auto& [act, m] : f->motions) {
        for (std::size_t i = 0; i < m.items.size(); ++i) {
            const std::string pose = poseOf(m.items[i].numInTexture);
            EXPECT_FALSE(pose.empty())
                << act << " entry " << i << " shows empty cell " << m.items[i].numInTexture;
            for (int picture : m.items[i].inbetweens) {
                EXPECT_FALSE(poseOf(picture).empty())
                    << act << " entry " << i << " shows empty cell " << picture << " in between";
            }
            if (m.attackReach > 0 && static_cast<int>(i) == m.attackIndex) {
                EXPECT_FALSE(isPreparingPose(pose))
                    << act << " " << m.actName << " lands its blow showing " << pose;
            }
        }
        if (act >= 4 && act <= 9) {
            EXPECT_TRUE(startsWith(poseOf(m.items[0].numInTexture), "hit_")) << "reaction " << act;
        }
        if (act <= 2) {
            EXPECT_TRUE(startsWith(poseOf(m.items.back().numInTexture), "down_")) << "down " << act;
        }
    }
    if (c.hasGuard) {
        for (int act : {103, 203}) {
            const MotionItem& guard = f->motions.at(act).items[0];
            EXPECT_TRUE(startsWith(poseOf(guard.numInTexture), "guard")) << act;
            // A held Guard shows the stance's in-betweens in a loop: its breath, from the guard itself.
            std::set<std::string> breath;
            for (int picture : guard.inbetweens) breath.insert(poseOf(picture));
            EXPECT_GE(breath.size(), 6u) << act << " breathes through six poses when held";
            EXPECT_EQ(guard.heldPictureAt(0), guard.numInTexture) << act;
        }
    }
}

TEST_P(EveryCharacter, HasItsTutorialPageInBothLanguages) {
    const CharacterCase& c = GetParam();
    const std::string page = game_->tutorialPages[c.number - 1];
    for (const std::string prefix : {"", "e_"}) {
        const std::string text = readText(kAssets + "/tutorial/" + prefix + page);
        SCOPED_TRACE(prefix + page);
        EXPECT_NE(text.find("<meta charset=\"utf-8\">"), std::string::npos);
        EXPECT_NE(text.find(std::string("<h1>") + c.name + "</h1>"), std::string::npos);
        EXPECT_NE(text.find(std::string("../start/select_") + pictureKey(c) + ".png"), std::string::npos);
        const std::string index = readText(kAssets + "/tutorial/" + prefix + "index.html");
        EXPECT_NE(index.find("href=\"" + prefix + page + "\""), std::string::npos) << "the index links to it";
    }
}

INSTANTIATE_TEST_SUITE_P(Content, EveryCharacter, ::testing::ValuesIn(kCharacters), caseName);

// The rules' side of one motion as tools/charagen/timing.py prints it: every field but the
// pictures, and each frame entry's count and ctrlable.
std::string timingLine(const std::string& file, int act, const Motion& m) {
    char counter[32];
    std::snprintf(counter, sizeof counter, "%.2f", static_cast<double>(m.counterBy));
    std::string line =
        file + " " + std::to_string(act) + " consumeStamina=" + std::to_string(m.consumeStamina) +
        " hitState=" + std::to_string(m.hitState) + " footInX=" + std::to_string(m.footInX) +
        " footInY=" + std::to_string(m.footInY) + " attackIndex=" + std::to_string(m.attackIndex) +
        " attackReach=" + std::to_string(m.attackReach) + " attackTarget=" + std::to_string(m.attackTarget) +
        " attackPower=" + std::to_string(m.attackPower) +
        " attackStopPower=" + std::to_string(m.attackStopPower) +
        " attackStopBack=" + std::to_string(m.attackStopBack) +
        " guardcrush=" + std::to_string(m.guardcrush) + " counterBy=" + counter +
        " guardpoint=" + std::to_string(m.guardpoint) + " impact=" + std::to_string(m.impact) +
        " next=" + std::to_string(m.next) + " sound=" + m.sound + " hitsound=" + m.hitsound + " items=";
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        line += (i ? "," : "") + std::to_string(m.items[i].count) + "/" + std::to_string(m.items[i].ctrlable);
    }
    return line;
}

// The saved copy holds every motion's timing as it was before the in-between pictures: which step
// resolves each attack, when commands are taken, how long each entry lasts and how a fighter can be
// hit. Pictures may change; a difference here changes how the fight plays.
TEST_F(ContentTest, EveryMotionOfEveryCharacterKeepsTheTimingOfTheSavedCopy) {
    std::vector<std::string> expected;
    std::istringstream saved(readText(std::string(ZARVOK_CONTENT_FIXTURES) + "/motion_timing.txt"));
    for (std::string line; std::getline(saved, line);) {
        if (!line.empty()) expected.push_back(line);
    }
    ASSERT_FALSE(expected.empty()) << "the saved timing is missing";
    std::vector<std::string> loaded;
    for (const CharacterCase& c : kCharacters) {
        const auto f = load(c.number);
        const std::string path = characterFileFor(c.number);
        const std::string file = path.substr(path.find_last_of('/') + 1);
        for (const auto& [act, m] : f->motions) loaded.push_back(timingLine(file, act, m));
    }
    std::sort(expected.begin(), expected.end());
    std::sort(loaded.begin(), loaded.end());
    std::vector<std::string> changed;
    std::set_symmetric_difference(expected.begin(), expected.end(), loaded.begin(), loaded.end(),
                                  std::back_inserter(changed));
    EXPECT_TRUE(changed.empty()) << changed.size() << " lines differ, first: " << changed.front();
    EXPECT_EQ(loaded.size(), expected.size());
}

// Character 5 never guards: nothing the player or the CPU can start leads to a guard stance, and the
// CPU's idling choice never comes out as the guard where another character's would.
class TheBrawler : public ContentTest {};

TEST_F(TheBrawler, NoGestureScriptOrChainReachesAGuardStance) {
    const auto f = load(5);
    for (int set = 0; set < 2; ++set) {
        for (int act : startableActions(*f, set)) {
            for (int visited : chainToIdle(*f, set, act)) {
                EXPECT_NE(visited, 103) << "from " << act;
                EXPECT_NE(visited, 203) << "from " << act;
            }
        }
    }
}

TEST_F(TheBrawler, TheCpuNeverChoosesTheGuardWhereABoxerWhoGuardsWould) {
    // Tired, close to a fresh player, away from the ropes: the state in which the CPU guards most.
    // The ring picture's width, and a generator in its first state, as a fight's would be.
    eng::Lcg48 random;
    const FighterContext ring{0.0f, 1600.0f, &random, nullptr};
    const auto choices = [&](int number) {
        auto cpu = load(number);
        auto player = load(3);
        cpu->setContext(&ring);
        player->setContext(&ring);
        cpu->initialize(2);
        player->initialize(1);
        std::multiset<int> seen;
        for (int set = 0; set < 2; ++set) {
            cpu->ctrlSet = set;
            cpu->posX = 800.0f;
            player->posX = cpu->posX + static_cast<float>(std::min(cpu->suitableDistance[set], -96)) - 1.0f;
            cpu->stamina = cpu->stmnMax / 4;
            for (int i = 0; i < 300; ++i) seen.insert(cpu->switchAiIdlingFlag(player.get()));
        }
        return seen;
    };
    const std::multiset<int> boxer = choices(3);
    ASSERT_GT(boxer.count(3), 0u) << "the set-up must be one in which a boxer who guards does";
    const std::multiset<int> brawler = choices(5);
    EXPECT_EQ(brawler.count(3), 0u);
    EXPECT_GT(brawler.count(1), 0u);
}

}  // namespace
}  // namespace contenttest
