// Frame data measured on a FightMatch: one short match per move and defender stance, stepped until
// both fighters take commands again; and the three ways the report is written.
#include "FrameData.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <sstream>

#include "FightMatch.h"
#include "GameManager.h"
#include "GameStates.h"

namespace {

// A ring wide enough that no rope stops a fighter while a move is measured.
constexpr float kRingWidth = 2000.0f;
constexpr float kRingHeight = 600.0f;
// The closest two fighters can stand: movement keeps their centres more than 96 apart.
constexpr float kClosest = 97.0f;
// A move that has not let both fighters act again within this many steps never does.
constexpr int kMaxSteps = 600;

const char* const kGestures[14] = {"no gesture",         "tap",
                                   "second tap",         "third tap",
                                   "charged tap",        "right flick",
                                   "second right flick", "charged right flick",
                                   "left flick",         "charged left flick",
                                   "up flick",           "charged up flick",
                                   "down flick",         "charged down flick"};

// Whether the touch controls can send a code in a control set: codes 2, 3 and 6 only within the
// chain lengths the file gives the set, and only codes whose table entry names a motion.
bool reachable(const Fighter& f, int set, int code) {
    if (code < 1 || code > 13) return false;
    if (code == 2 && f.tapChainMax[set] < 2) return false;
    if (code == 3 && f.tapChainMax[set] < 3) return false;
    if (code == 6 && f.flickChainMax[set] < 2) return false;
    return f.findMotion(f.ctrlMotion[set][code]) != nullptr;
}

bool takesCommands(const Fighter& f) {
    return f.currentItem().ctrlable != 0;
}

// The shared game state a measurement changes (mode, ring, clock, stage flags), put back when it
// ends. No knock-out or time-out happens while a move is measured, so the run counters stay.
class SavedGame {
  public:
    explicit SavedGame(GameManager& g) : game_(g) { copy(g, saved_); }
    ~SavedGame() { copy(saved_, game_); }
    SavedGame(const SavedGame&) = delete;
    SavedGame& operator=(const SavedGame&) = delete;

  private:
    struct Fields {
        int gameMode = 0;
        float stageLeft = 0, stageRight = 0;
        eng::WallTime timeStart, timeNow;
        double timeLeft = 0, timeSpent = 0;
        bool timeOutShown = false;
        int secondsLeft = 0, winScore = 0, stageFirst = 0, stageFirstC = 0, stageDamaged = 0,
            stageHeadShot = 0;
    };
    template <typename From, typename To>
    static void copy(const From& from, To& to) {
        to.gameMode = from.gameMode;
        to.stageLeft = from.stageLeft;
        to.stageRight = from.stageRight;
        to.timeStart = from.timeStart;
        to.timeNow = from.timeNow;
        to.timeLeft = from.timeLeft;
        to.timeSpent = from.timeSpent;
        to.timeOutShown = from.timeOutShown;
        to.secondsLeft = from.secondsLeft;
        to.winScore = from.winScore;
        to.stageFirst = from.stageFirst;
        to.stageFirstC = from.stageFirstC;
        to.stageDamaged = from.stageDamaged;
        to.stageHeadShot = from.stageHeadShot;
    }
    GameManager& game_;
    Fields saved_;
};

// What one short match showed.
struct Run {
    int stamina = 0;
    std::optional<int> attackerFree;  // the last step the attacker was busy
    std::optional<int> resolved;      // the step the blow was resolved in
    int result = -1;                  // its attack result
    int damage = 0;
    int hitStun = 0;
    int knockBack = 0;
    std::optional<int> defenderFree;  // the last step the defender was busy after the blow
};

// How the player's fighter holds Guard while a blow is measured against it.
enum class GuardHold {
    Never,
    // Until the blow is resolved, then the input is left alone (no release, which would end the
    // guard reaction at once): the reaction plays out, as when the computer guards.
    UntilBlow,
    // Throughout: the match step's guard rule then ends the guard reaction at once.
    Always,
};

struct Fighters {
    const std::string& attackerFile;
    const std::string& attackerText;
    const std::string& defenderFile;
    const std::string& defenderText;
};

bool load(FightMatch& m, const Fighters& f, bool attackerIsPlayer, std::string& error) {
    m.player = std::make_unique<Fighter>();
    m.opponent = std::make_unique<Fighter>();
    Fighter* attacker = attackerIsPlayer ? m.player.get() : m.opponent.get();
    Fighter* defender = attackerIsPlayer ? m.opponent.get() : m.player.get();
    const CharaLoadStatus a = GameManager::loadCharacterText(f.attackerFile, f.attackerText, attacker);
    if (!a.ok) {
        error = a.message();
        return false;
    }
    const CharaLoadStatus d = GameManager::loadCharacterText(f.defenderFile, f.defenderText, defender);
    if (!d.ok) {
        error = d.message();
        return false;
    }
    m.player->initialize(1);
    m.opponent->initialize(2);
    m.ring = RingLimits{kRingWidth, kRingHeight};
    GameManager& g = m.game();
    g.stageLeft = m.ring.left();
    g.stageRight = m.ring.right();
    m.player->posX = m.ring.centerX() - kClosest / 2;
    m.opponent->posX = m.player->posX + kClosest;
    m.player->posY = m.opponent->posY = m.ring.groundY();
    return true;
}

// Steps the match from the step in which the attacker's command is taken (step 1) until both
// fighters take commands again after the blow, or the attacker alone for a move without one. A
// blow's recovery begins once it is resolved: an entry before it that takes a command (a cancel)
// does not end the move.
Run play(FightMatch& m, Fighter& attacker, Fighter& defender, GuardHold hold, bool blow) {
    Run run;
    const int staminaBefore = attacker.stamina;
    std::optional<int> firstFree;
    for (int step = 1; step <= kMaxSteps; ++step) {
        const int hpBefore = defender.hp;
        MatchInput input;
        input.guardHeld = hold == GuardHold::Always || (hold == GuardHold::UntilBlow && !run.resolved);
        m.step(input);
        const int result = &attacker == m.player.get() ? m.lastPlayerAttack : m.lastOpponentAttack;
        if (step == 1) run.stamina = staminaBefore - attacker.stamina;
        if (result >= 0 && !run.resolved) {
            run.resolved = step;
            run.result = result;
            run.damage = hpBefore - defender.hp;
            run.hitStun = defender.damageHold;
            run.knockBack = static_cast<int>(defender.knockBack);
        }
        const bool attackerTakes = takesCommands(attacker);
        if (!firstFree && attackerTakes) firstFree = step;
        if (!run.attackerFree && attackerTakes && (!blow || run.resolved)) run.attackerFree = step;
        if (run.resolved && !run.defenderFree && takesCommands(defender)) run.defenderFree = step;
        if (run.attackerFree && (!blow || run.defenderFree)) break;
    }
    // A blow that never connected keeps the fighter busy until its first entry that takes a command.
    if (!run.resolved) run.attackerFree = firstFree;
    return run;
}

// The blow of the move against a standing defender: the player's fighter attacks through its
// control queue, in practice mode (the opponent stands still).
bool measureOnHit(const Fighters& f, FrameDataRow& row, std::string& error) {
    GameManager& g = *GameManager::getInstance();
    g.gameMode = GameMode::kPractice;
    FightMatch m(g);
    if (!load(m, f, true, error)) return false;
    if (row.set == 1) m.switchControlSet();
    m.startFight();
    m.queueCode(row.code);
    const Run run = play(m, *m.player, *m.opponent, GuardHold::Never, row.attack);
    row.stamina = run.stamina;
    row.total = run.attackerFree;
    if (!row.attack) return true;
    if (!run.resolved) {
        row.note = "does not reach";
        return true;
    }
    row.startup = run.resolved;
    row.damage = run.damage;
    row.hitStun = run.hitStun;
    row.knockBack = run.knockBack;
    if (row.total) {
        row.recovery = *row.total - *row.startup;
        if (run.defenderFree) row.onHit = *run.defenderFree - *row.total;
    }
    return true;
}

// The same blow against a guarding defender. Only the player's fighter holds Guard in a match, so
// here the defender is the player's fighter and the attacker the opponent, which takes the move's
// action through its queue as the computer's requests are taken (free fight mode). Measured twice:
// with Guard let alone once the blow is resolved, and with Guard held on.
bool measureOnGuard(const Fighters& f, FrameDataRow& row, GuardHold hold, bool& defenderGuards,
                    std::string& error) {
    GameManager& g = *GameManager::getInstance();
    g.gameMode = GameMode::kFreeFight;
    FightMatch m(g);
    if (!load(m, f, false, error)) return false;
    Fighter& attacker = *m.opponent;
    Fighter& defender = *m.player;
    const Motion* guard = defender.findMotion(103);
    defenderGuards = guard != nullptr && guard->guardpoint > 1;
    if (!defenderGuards || !row.attack || !row.startup) return true;
    if (row.set == 1) {
        attacker.ctrlSet = 1;
        attacker.changeMotion(200, false);
    }
    m.startFight();
    attacker.insertControlSeaquence(row.action);
    const Run run = play(m, attacker, defender, hold, true);
    if (!run.resolved) return true;
    if (run.result / 100 != 2) {
        row.note = "cannot be guarded";
        return true;
    }
    row.guardDamage = run.damage;
    if (run.attackerFree && run.defenderFree) {
        const int advantage = *run.defenderFree - *run.attackerFree;
        (hold == GuardHold::Always ? row.onGuardHeld : row.onGuard) = advantage;
    }
    return true;
}

std::string cell(const std::optional<int>& v, bool sign = false) {
    if (!v) return "-";
    char buf[16];
    std::snprintf(buf, sizeof buf, sign ? "%+d" : "%d", *v);
    return buf;
}

std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string htmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The columns of every report, in order: heading and the row's value.
struct Column {
    const char* heading;
    std::string (*value)(const FrameDataRow&);
};
// clang-format off
const Column kColumns[] = {
    {"set",        [](const FrameDataRow& r) { return std::string(r.set == 0 ? "A" : "B"); }},
    {"gesture",    [](const FrameDataRow& r) { return r.gesture; }},
    {"action",     [](const FrameDataRow& r) { return std::to_string(r.action); }},
    {"move",       [](const FrameDataRow& r) { return r.move; }},
    {"startup",    [](const FrameDataRow& r) { return cell(r.startup); }},
    {"recovery",   [](const FrameDataRow& r) { return cell(r.recovery); }},
    {"total",      [](const FrameDataRow& r) { return cell(r.total); }},
    {"stamina",    [](const FrameDataRow& r) { return std::to_string(r.stamina); }},
    {"reach",      [](const FrameDataRow& r) { return r.attack ? std::to_string(r.reach) : std::string("-"); }},
    {"damage",     [](const FrameDataRow& r) { return cell(r.damage); }},
    {"hitstun",    [](const FrameDataRow& r) { return cell(r.hitStun); }},
    {"knockback",  [](const FrameDataRow& r) { return cell(r.knockBack); }},
    {"onhit",      [](const FrameDataRow& r) { return cell(r.onHit, true); }},
    {"onguard",    [](const FrameDataRow& r) { return cell(r.onGuard, true); }},
    {"onguardheld",[](const FrameDataRow& r) { return cell(r.onGuardHeld, true); }},
    {"guarddamage",[](const FrameDataRow& r) { return cell(r.guardDamage); }},
    {"note",       [](const FrameDataRow& r) { return r.note; }},
};
// clang-format on

const char* const kExplanation[] = {
    "Steps of the 60-per-second match step. The step in which the command is taken is step 1.",
    "startup: the step in which the blow is resolved. recovery: the steps after it until a command",
    "is taken again. total: the steps the move keeps the fighter busy (the next command is taken in",
    "step total + 1). stamina: what the move took when it started.",
    "Blows are measured from the closest the fighters can stand (97 apart), against a defender at",
    "full stamina standing in its stance, then holding Guard. damage: hit points taken; hitstun:",
    "the steps each later entry of the reaction is held; knockback: the push, in units.",
    "onhit / onguard: steps the attacker can act before the defender afterwards (negative: the",
    "defender acts first); onguard lets the guard reaction play out, as when the computer guards.",
    "onguardheld: against a player who keeps Guard held, which ends the guard reaction at once.",
    "guarddamage: hit points a guarding defender lost.",
    "A second or third tap and a second right flick are measured as if started from the stance.",
};

}  // namespace

namespace framedata {

const char* gestureName(int code) {
    return code >= 0 && code <= 13 ? kGestures[code] : "";
}

std::string reportName(const std::string& characterFile) {
    std::string name = characterFile;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.rfind("chara_", 0) == 0) name = name.substr(6);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) name.resize(name.size() - 4);
    return name;
}

bool measure(const std::string& attackerFile, const std::string& attackerText,
             const std::string& defenderFile, const std::string& defenderText, FrameDataReport& out,
             std::string& error) {
    GameManager& g = *GameManager::getInstance();
    const SavedGame restore(g);
    Fighter attacker;
    const CharaLoadStatus status = GameManager::loadCharacterText(attackerFile, attackerText, &attacker);
    if (!status.ok) {
        error = status.message();
        return false;
    }
    Fighter defender;
    const CharaLoadStatus defenderStatus =
        GameManager::loadCharacterText(defenderFile, defenderText, &defender);
    if (!defenderStatus.ok) {
        error = defenderStatus.message();
        return false;
    }
    out = FrameDataReport{};
    out.file = attackerFile;
    out.name = attacker.name;
    out.number = attacker.number;
    out.defenderName = defender.name;
    const Fighters files{attackerFile, attackerText, defenderFile, defenderText};
    for (int set = 0; set < 2; ++set) {
        for (int code = 1; code <= 13; ++code) {
            if (!reachable(attacker, set, code)) continue;
            FrameDataRow row;
            row.set = set;
            row.code = code;
            row.gesture = gestureName(code);
            row.action = attacker.ctrlMotion[set][code];
            const Motion& motion = *attacker.findMotion(row.action);
            row.move = motion.actName;
            row.attack = motion.attackReach != 0;
            row.reach = motion.attackReach;
            if (!measureOnHit(files, row, error)) return false;
            bool guards = false;
            if (!measureOnGuard(files, row, GuardHold::UntilBlow, guards, error)) return false;
            if (!measureOnGuard(files, row, GuardHold::Always, guards, error)) return false;
            out.defenderGuards = guards;
            out.rows.push_back(row);
        }
    }
    return true;
}

std::string toText(const FrameDataReport& report) {
    std::vector<std::size_t> widths;
    for (const Column& c : kColumns) widths.push_back(std::string(c.heading).size());
    for (const FrameDataRow& r : report.rows) {
        for (std::size_t i = 0; i < widths.size(); ++i)
            widths[i] = std::max(widths[i], kColumns[i].value(r).size());
    }
    std::ostringstream out;
    out << "Frame data of " << report.name << " (" << report.number << ", " << reportName(report.file)
        << "), measured against " << report.defenderName
        << (report.defenderGuards ? "" : " (which cannot guard: no guard figures)") << "\n";
    for (const char* line : kExplanation) out << line << "\n";
    out << "\n";
    auto line = [&](auto valueOf) {
        std::string text;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            std::string v = valueOf(i);
            const bool last = i + 1 == widths.size();
            if (!last) v.resize(widths[i], ' ');
            text += v;
            if (!last) text += "  ";
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << "\n";
    };
    line([](std::size_t i) { return std::string(kColumns[i].heading); });
    for (const FrameDataRow& r : report.rows) line([&](std::size_t i) { return kColumns[i].value(r); });
    return out.str();
}

std::string toCsv(const FrameDataReport& report) {
    std::ostringstream out;
    for (std::size_t i = 0; i < std::size(kColumns); ++i) out << (i ? "," : "") << kColumns[i].heading;
    out << "\n";
    for (const FrameDataRow& r : report.rows) {
        for (std::size_t i = 0; i < std::size(kColumns); ++i)
            out << (i ? "," : "") << csvField(kColumns[i].value(r));
        out << "\n";
    }
    return out.str();
}

std::string toHtml(const FrameDataReport& report, const std::string& backLink) {
    std::ostringstream out;
    const std::string title = report.name + ": frame data";
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
        << htmlEscape(title)
        << "</title>\n<style type=\"text/css\">\n"
           "body { background-color: #1f1f1f; color: #e8e2d0; font-family: sans-serif; font-size: 12px; "
           "margin: 8px; }\n"
           "h1 { color: #ffb900; font-size: 20px; margin: 4px 0 6px 0; }\n"
           "h2 { color: #ffb900; font-size: 16px; margin: 10px 0 4px 0; border-bottom: 1px solid #ffb900; }\n"
           "table { border-collapse: collapse; width: 100%; margin: 4px 0 8px 0; }\n"
           "th { background-color: #3a3226; color: #ffb900; text-align: left; padding: 2px; border: 1px "
           "solid "
           "#5a4a2a; }\n"
           "td { padding: 2px; border: 1px solid #444444; }\n"
           "tr.odd td { background-color: #292929; }\n"
           ".note { color: #b8b0a0; font-size: 12px; }\n"
           "a { color: #ffd060; }\n"
           "</style>\n</head>\n<body>\n";
    out << "<h1>" << htmlEscape(title) << "</h1>\n<p class=\"note\">Measured against "
        << htmlEscape(report.defenderName)
        << (report.defenderGuards ? "" : " (which cannot guard: no guard figures)")
        << ". Steps of 1/60 s; the explanation of the columns is at the end.</p>\n";
    // Two narrower tables per set, so that the page reads in the tutorial's panel: when each side
    // acts, and what the blow does.
    struct HtmlColumn {
        const char* heading;
        std::size_t column;  // index into kColumns
    };
    const HtmlColumn timing[] = {{"Gesture", 1}, {"Move", 3},    {"Start-up", 4},  {"Recovery", 5},
                                 {"Total", 6},   {"On hit", 12}, {"On guard", 13}, {"Guard held", 14}};
    const HtmlColumn blow[] = {{"Gesture", 1},   {"Stamina", 7},     {"Reach", 8},         {"Damage", 9},
                               {"Hit-stun", 10}, {"Knock-back", 11}, {"Guard damage", 15}, {"Note", 16}};
    const auto table = [&](int set, const HtmlColumn* columns, std::size_t count) {
        out << "<table>\n<tr>";
        for (std::size_t i = 0; i < count; ++i) out << "<th>" << columns[i].heading << "</th>";
        out << "</tr>\n";
        int index = 0;
        for (const FrameDataRow& r : report.rows) {
            if (r.set != set) continue;
            out << (index++ % 2 ? "<tr class=\"odd\">" : "<tr>");
            for (std::size_t i = 0; i < count; ++i) {
                std::string value = kColumns[columns[i].column].value(r);
                if (columns[i].column == 3) value += " (" + std::to_string(r.action) + ")";
                out << "<td>" << htmlEscape(value) << "</td>";
            }
            out << "</tr>\n";
        }
        out << "</table>\n";
    };
    for (int set = 0; set < 2; ++set) {
        out << "<h2>Set " << (set == 0 ? "A" : "B") << "</h2>\n";
        table(set, timing, std::size(timing));
        table(set, blow, std::size(blow));
    }
    out << "<p class=\"note\">";
    for (const char* line : kExplanation) out << htmlEscape(line) << " ";
    out << "</p>\n";
    if (!backLink.empty()) out << "<p><a href=\"" << htmlEscape(backLink) << "\">Back</a></p>\n";
    out << "</body>\n</html>\n";
    return out.str();
}

}  // namespace framedata
