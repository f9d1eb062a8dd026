// Frame data of a character: for every move its control tables reach, how long it takes, what it
// costs, what its blow does and who acts first afterwards. Each number is measured by stepping a
// FightMatch with the real fighters (the attacker against a defender standing, then guarding, at
// the closest the fighters can stand), not worked out again from the rules. Written as a text
// table, as CSV and as an HTML page; zarvok-chara and the tests share this code.
#pragma once

#include <optional>
#include <string>
#include <vector>

// One move: a control code of one control set and the motion it starts.
struct FrameDataRow {
    int set = 0;          // 0 = control set A, 1 = set B
    int code = 0;         // control code 1-13
    std::string gesture;  // "tap", "charged right flick", ...
    int action = 0;       // the motion's action number
    std::string move;     // the motion's name in the character file
    int stamina = 0;      // stamina the move took when it started
    // Steps the move keeps the fighter busy, counting the step in which the command was taken as
    // the first: the next command is taken in step total + 1. Empty when it never takes one again.
    std::optional<int> total;

    // --- The blow, when the motion carries one (reach above 0).
    bool attack = false;
    int reach = 0;
    // The step (counted as for total) in which the blow is resolved.
    std::optional<int> startup;
    // Steps after that one until a command is taken again: total - startup.
    std::optional<int> recovery;
    // Against the standing defender; empty when the blow does not connect from the closest place.
    std::optional<int> damage;     // hit points taken
    std::optional<int> hitStun;    // steps each later entry of the defender's reaction is held
    std::optional<int> knockBack;  // units the defender is pushed, shrinking by its weight each step
    // Steps the attacker can act before the defender after the blow landed (negative: the defender
    // acts first), and after it was guarded by a defender that lets the guard reaction play out
    // (as the computer does). Empty when that did not happen.
    std::optional<int> onHit;
    std::optional<int> onGuard;
    // After it was guarded by a player who keeps Guard held: the match step's guard rule ends the
    // guard reaction at once.
    std::optional<int> onGuardHeld;
    std::optional<int> guardDamage;  // hit points a guarding defender lost
    std::string note;                // "cannot be guarded", "does not reach", ...
};

struct FrameDataReport {
    std::string file;          // the character file as named to the tool
    std::string name;          // the character's name
    int number = 0;            // its number
    std::string defenderName;  // whom the blows were measured against
    bool defenderGuards = false;
    std::vector<FrameDataRow> rows;  // set A's codes in order, then set B's
};

namespace framedata {

// Measures every move of the attacker against the defender (the same text for a mirror match).
// False, with the loader's reason in `error`, when a file is refused. Uses the shared game state
// and the process-wide services as a match does and puts the shared state back afterwards: not
// for use while a fight scene runs.
bool measure(const std::string& attackerFile, const std::string& attackerText,
             const std::string& defenderFile, const std::string& defenderText, FrameDataReport& out,
             std::string& error);

// The gesture that sends a control code ("tap", "second right flick", ...).
const char* gestureName(int code);

std::string toText(const FrameDataReport& report);
std::string toCsv(const FrameDataReport& report);
// `backLink` (may be empty) is the page the HTML page links back to.
std::string toHtml(const FrameDataReport& report, const std::string& backLink);

// The name of a character's report files: its data file's name without folder, "chara_" and
// ".xml" ("xml/chara_karate01.xml" gives "karate01").
std::string reportName(const std::string& characterFile);

}  // namespace framedata
