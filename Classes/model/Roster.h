// The roster: one row per character (number, data file, display name, portrait, tutorial page,
// guard, place in the single-player run). Every scene, tool and test reads characters from here,
// and the range of character and stage numbers is checked here and nowhere else.
#pragma once

#include <array>
#include <string_view>

struct Character {
    int number;                // 1-12, equal to the row's place in the roster
    const char* file;          // data file under the resources, "xml/chara_....xml"
    const char* name;          // shown on the select grid and the VS screen
    const char* portrait;      // the select scene's large picture
    const char* tutorialPage;  // page under "tutorial/", without the language prefix
    bool hasGuard;             // false: the fight scene hides the Guard button
    int runStage;              // the stage (1-12) of the single-player run fought against it
};

namespace roster {

inline constexpr int kCount = 12;
// The single-player run has one stage per character.
inline constexpr int kStages = kCount;

// Some names below are spelled as the shipped files are ("tequondo", "taeqwondo"): saved data,
// asset generators and the character files depend on them.
// clang-format off
inline constexpr std::array<Character, kCount> kCharacters = {{
    {1, "xml/chara_karate01.xml", "Karate01", "start/select_karate01.png", "karate01.html", true, 4},
    {2, "xml/chara_karate02.xml", "Karate02", "start/select_karate02.png", "karate02.html", true, 6},
    {3, "xml/chara_box01.xml", "Boxing01", "start/select_boxer01.png", "boxing01.html", true, 3},
    {4, "xml/chara_box02.xml", "Boxing02", "start/select_boxer02.png", "boxing02.html", true, 7},
    {5, "xml/chara_box03.xml", "Boxing03", "start/select_boxer03.png", "boxing03.html", false, 10},
    {6, "xml/chara_kick01.xml", "KickBoxing01", "start/select_kickboxing01.png", "kickboxing01.html", true, 1},
    {7, "xml/chara_kick02.xml", "KickBoxing02", "start/select_kickboxing02.png", "kickboxing02.html", true, 11},
    {8, "xml/chara_muaythai01.xml", "Muaythai01", "start/select_muaythai01.png", "muaythai01.html", true, 8},
    {9, "xml/chara_muaythai02.xml", "Muaythai02", "start/select_muaythai02.png", "muaythai02.html", true, 12},
    {10, "xml/chara_hakkyokuken.xml", "Bajiquan", "start/select_hakkyokuken.png", "hakkyokuken.html", true, 5},
    {11, "xml/chara_capoeira.xml", "Capoeira", "start/select_capoeira.png", "capoeira.html", true, 9},
    {12, "xml/chara_tequondo.xml", "Taekwondo", "start/select_taeqwondo.png", "taekwondo01.html", true, 2},
}};
// clang-format on

// Whether `number` names a character (1-12).
constexpr bool isCharacter(int number) {
    return number >= 1 && number <= kCount;
}
// Whether `stage` is a stage of the single-player run (1-12).
constexpr bool isStage(int stage) {
    return stage >= 1 && stage <= kStages;
}

// The character numbered `number`; any other number gives the first character, so a damaged
// setting or option still names a fighter that exists.
constexpr const Character& character(int number) {
    return kCharacters[isCharacter(number) ? number - 1 : 0];
}

// The opponent of the given stage of the single-player run (stage 1 is fought against character 6,
// stage 12 against 9). A stage outside 1-12 gives the first stage's opponent.
constexpr int opponentForStage(int stage) {
    const int wanted = isStage(stage) ? stage : 1;
    for (const Character& c : kCharacters) {
        if (c.runStage == wanted) return c.number;
    }
    return 1;
}

// The data file's name inside its folder ("chara_karate01.xml").
std::string_view dataFileName(const Character& c);

}  // namespace roster

// Character file by character number (1-12); any other number gives the first.
inline const char* characterFileFor(int chara) {
    return roster::character(chara).file;
}
