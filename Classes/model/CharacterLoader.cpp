// The character data loader: reads a character file with tinyxml2, validates all of it (every
// problem with its file, line and reason), and fills a fighter only from a valid file; and the
// text splitter the format uses for its number lists.
#include "CharacterLoader.h"

#include <tinyxml2.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <tuple>

#include "Fighter.h"
#include "eng/Files.h"
#include "eng/Log.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// ---------------------------------------------------------------------------------------------
// Problems

std::string CharaProblem::toString() const {
    // A line of 0 means the problem belongs to the whole file, so the number is left out:
    // "a.xml:12: reason" against "a.xml: cannot read the file". The element name is kept in the
    // struct but not printed here.
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    out += ": " + reason;
    return out;
}

// One problem per line with no newline at the end, and the empty string when there is none.
// Warnings are not part of the message, so a caller that wants them reads them from the status
// itself.
std::string CharaLoadStatus::message() const {
    std::string out;
    for (const CharaProblem& p : problems) {
        if (!out.empty()) out += "\n";
        out += p.toString();
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Text conversion

namespace {

// Decimal integer: leading white space skipped, an optional sign, the digits up to the first other
// character; 0 when the text does not begin with a number. Values beyond int saturate.
int parseDecimalInt(const char* text) {
    // A null text counts as no number, like a text without digits.
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        // Growth stops once the value has passed INT_MAX + 1, so a digit string of any length
        // cannot overflow the long long; the remaining digits are still walked over. The bound is
        // one above INT_MAX so that "-2147483648" is read exactly, while "2147483648" is cut to
        // INT_MAX below.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Whether the text is one whole number and nothing else (white space around it allowed).
bool isPlainInteger(const std::string& text) {
    // Only the shape is judged, not the size: "99999999999" passes here and is saturated by
    // parseDecimalInt. " 12 " passes; "12 3", "12a" and "3.5" do not.
    std::size_t i = text.find_first_not_of(" \t\r\n");
    if (i == std::string::npos) return false;
    if (text[i] == '+' || text[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // A sign with no digit after it, or a text that starts with another character, is not a
    // number.
    if (i == digits) return false;
    return text.find_first_not_of(" \t\r\n", i) == std::string::npos;
}

// Whether the text is one finite decimal number and nothing else ("inf" and "nan" read as 0).
bool isPlainDecimal(const std::string& text) {
    // Uses strtod as parseDecimalDouble does, so both agree on where the number ends. "1.5x" is
    // not plain because "x" is left over, although parseDecimalDouble reads it as 1.5.
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value)) return false;
    return std::string(end).find_first_not_of(" \t\r\n") == std::string::npos;
}

// Decimal floating-point number in double precision; 0.0 when the text is not a number.
double parseDecimalDouble(const char* text) {
    // Infinity, NaN and overflowing values become 0.0 too, so a caller gets a finite number
    // whatever the text holds.
    if (text == nullptr) return 0.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value)) return 0.0;
    return value;
}

}  // namespace

// Gives one number more than there are delimiters, so the result is never empty. A piece without a
// number is kept as 0 and not dropped: "1,,3" gives 1, 0, 3, "5," gives 5, 0, and "" gives a
// single 0.
std::vector<int> CharacterLoader::explode(std::string delimiter, std::string text) {
    std::vector<int> result;
    if (delimiter.empty()) {
        // An empty delimiter would be found everywhere without moving on: the text is one piece.
        result.push_back(parseDecimalInt(text.c_str()));
        return result;
    }
    std::size_t position = 0;
    for (std::size_t found = text.find(delimiter, position); found != std::string::npos;
         found = text.find(delimiter, position)) {
        result.push_back(parseDecimalInt(text.substr(position, found - position).c_str()));
        // Steps over the whole delimiter, which may be longer than one character.
        position = found + delimiter.size();
    }
    // What follows the last delimiter, or the whole text when none was found.
    result.push_back(parseDecimalInt(text.substr(position).c_str()));
    return result;
}

// ---------------------------------------------------------------------------------------------
// Character files: reading, validation, filling

namespace {

// The position in this table is the control code, the second index of ctrl and ctrlLine, and the
// name completes the key in the file: code 4 of the first set is "ctrlA_TapCharge". Reordering it
// changes which motion a command starts and breaks the kCode constants below.
constexpr const char* kCtrlNames[14] = {
    "None",      "Tap01",           "Tap02",        "Tap03",
    "TapCharge", "RightFlick01",    "RightFlick02", "RightFlickCharge",
    "LeftFlick", "LeftFlickCharge", "UpFlick",      "UpFlickCharge",
    "DownFlick", "DownFlickCharge",
};
// These codes are singled out because -1 in their entries shortens a chain; they must match the
// positions in kCtrlNames.
constexpr int kCodeTap02 = 2;
constexpr int kCodeTap03 = 3;
constexpr int kCodeRightFlick02 = 6;

// An action every character file must define, even if nothing in the file refers to it. The role
// serves just the problem's text.
struct FixedAction {
    int act;
    const char* role;
};
// clang-format off
constexpr FixedAction kFixedActions[] = {
    {0, "down motion"},      {1, "down motion"},   {2, "down motion"},
    {4, "hit reaction"},     {5, "hit reaction"},  {6, "hit reaction"},
    {7, "hit reaction"},     {8, "hit reaction"},  {9, "hit reaction"},
    {10, "guard reaction"},
    {100, "neutral stance A"}, {101, "idle motion A"}, {102, "idle motion A"}, {103, "guard stance A"},
    {200, "neutral stance B"}, {201, "idle motion B"}, {202, "idle motion B"}, {203, "guard stance B"},
};
// clang-format on

constexpr int kSheetCount = 11;
// Cells run from 0 to 23 on each sheet. With sheets 0 to 10, the largest picture number accepted
// is 1023 (sheet 10, cell 23).
constexpr int kCellCount = 24;

// The actions of one "ai" element. Its line is kept because the actions can be checked only once
// all motions have been read.
struct ScriptLine {
    std::vector<int> actions;
    int line = 0;
};

// One "setting" element as read.
struct SettingData {
    int line = 0;
    // These zeros stay when an element is missing. That is harmless to a fighter because a missing
    // element is a problem, and a file with problems fills none.
    int number = 0, weight = 0, hpMax = 0, hpRec = 0, stmnMax = 0, stmnRec = 0;
    std::string name;
    // First index: 0 for the "A" keys, 1 for the "B" keys. The other pairs in this struct are
    // indexed the same way.
    int ctrl[2][14] = {};
    // Line of each entry's element, 0 when the element is missing. Later checks use that 0 to pass
    // over what was already reported; imageLine works alike.
    int ctrlLine[2][14] = {};
    int maai[2] = {}, maaiFar = 0, suitable[2] = {}, avoidance[2] = {}, think[2] = {};
    std::string imageFile[kSheetCount];
    int imageLine[kSheetCount] = {};
    std::string downEffect;
    std::vector<ScriptLine> scripts[2];
};

// One "motion" element as read.
struct MotionData {
    int actNum = 0;
    int line = 0;
    // Line of the "next" element, 0 when it is missing, so that checkReferences does not check a
    // value that was never read.
    int nextLine = 0;
    Motion motion;
    // Runs parallel to motion.items: entry i is the line to report for item i. Both lists must
    // grow together.
    std::vector<int> itemLines;
};

// Everything in file order, with repeated settings and motions still separate. It holds copies of
// all texts, so it outlives the XML document it was read from.
struct CharacterData {
    std::vector<SettingData> settings;
    std::vector<MotionData> motions;
};

// Reads values out of elements and records every problem met on the way.
class ElementReader {
  public:
    // The two lists are held by reference: they must outlive the reader, which appends to whatever
    // they already contain.
    ElementReader(std::string file, std::vector<CharaProblem>& problems, std::vector<CharaProblem>& warnings)
        : file_(std::move(file)), problems_(problems), warnings_(warnings) {}

    // Recording a problem does not stop the reading, so one pass reports everything, but a single
    // problem is enough to keep the fighter from being filled.
    void problem(int line, const std::string& element, const std::string& reason) {
        problems_.push_back(CharaProblem{file_, line, element, reason});
    }
    // A warning leaves the file valid: statusOf looks at the problems alone.
    void warn(int line, const std::string& element, const std::string& reason) {
        warnings_.push_back(CharaProblem{file_, line, element, reason});
    }

    // The first child of that name; a problem when it is missing.
    const XMLElement* required(const XMLElement* parent, const char* name, const std::string& where) {
        // When a name is repeated, the first element counts and the others are ignored without a
        // message.
        const XMLElement* child = parent->FirstChildElement(name);
        if (child == nullptr) {
            // A missing element has no line of its own, so the parent's is reported.
            problem(parent->GetLineNum(), name, "missing element \"" + std::string(name) + "\" in " + where);
        }
        return child;
    }

    // The text of a required child; a problem when the element or its text is missing (unless
    // mayBeEmpty, in which case an absent text is the empty string).
    std::optional<std::string> text(const XMLElement* parent, const char* name, const std::string& where,
                                    bool mayBeEmpty = false, int* line = nullptr) {
        const XMLElement* child = required(parent, name, where);
        if (child == nullptr) return std::nullopt;
        // Set before the text is looked at: a line above 0 says that the element exists, not that
        // it had a value. An empty "hp_max" is therefore reported twice, for having no text and
        // for not being above 0.
        if (line != nullptr) *line = child->GetLineNum();
        const char* value = child->GetText();
        if (value == nullptr) {
            if (mayBeEmpty) return std::string();
            problem(child->GetLineNum(), name,
                    "element \"" + std::string(name) + "\" in " + where + " has no text");
            return std::nullopt;
        }
        return std::string(value);
    }

    void readInt(const XMLElement* parent, const char* name, const std::string& where, int& out,
                 int* line = nullptr) {
        // Stays 0 when the element is missing, which the caller sees through `line`. In that case,
        // or without text, `out` keeps the value it had.
        int at = 0;
        const auto value = text(parent, name, where, false, &at);
        if (line != nullptr) *line = at;
        if (!value) return;
        // The lenient reading is stored even when it is not plain: "12abc" gives 12, "3.5" gives 3
        // and "abc" gives 0, each with a warning and not a problem, so the file still loads.
        out = parseDecimalInt(value->c_str());
        if (!isPlainInteger(*value)) {
            warn(at, name,
                 "\"" + std::string(name) + "\" in " + where + " reads as " + std::to_string(out) + ": \"" +
                     *value + "\" is not a plain whole number");
        }
    }

    void readString(const XMLElement* parent, const char* name, const std::string& where, std::string& out,
                    bool mayBeEmpty = false) {
        // The text is taken as it stands, spaces around it included, because the documents are
        // parsed with PRESERVE_WHITESPACE. " none" is thus not the "none" that marks an absent
        // sheet.
        if (auto value = text(parent, name, where, mayBeEmpty)) out = *value;
    }

  private:
    std::string file_;
    std::vector<CharaProblem>& problems_;
    std::vector<CharaProblem>& warnings_;
};

// Turns each "ai" child into one list of actions, in file order. Whether those actions exist is
// left to checkReferences.
void readScript(ElementReader& reader, const XMLElement* setting, const char* name,
                std::vector<ScriptLine>& out) {
    const XMLElement* script = reader.required(setting, name, "\"setting\"");
    if (script == nullptr) return;
    for (const XMLElement* ai = script->FirstChildElement("ai"); ai != nullptr;
         ai = ai->NextSiblingElement("ai")) {
        const char* value = ai->GetText();
        if (value == nullptr) {
            reader.problem(ai->GetLineNum(), "ai",
                           "script line \"ai\" in \"" + std::string(name) + "\" has no text");
            // The remaining lines are still read, so that their problems show up in the same pass.
            continue;
        }
        out.push_back(ScriptLine{CharacterLoader::explode(",", value), ai->GetLineNum()});
    }
    // The second condition keeps this to scripts without any "ai" element. When there are some but
    // none has a text, each was already reported above.
    if (out.empty() && script->FirstChildElement("ai") == nullptr) {
        reader.problem(
            script->GetLineNum(), name,
            "\"" + std::string(name) + "\" has no script line (\"ai\"): the computer needs at least one");
    }
}

// A picture named by a character file is looked up among the resources: an absolute path or one
// that climbs out with ".." would open a file outside them.
void checkResourceName(ElementReader& reader, int line, const std::string& key, const std::string& name) {
    // The name is wrapped in slashes so that ".." matches only as a whole path part, at either end
    // too: "../a.png" and "chara/.." are refused, "chara/a..b.png" is not. An empty name passes,
    // since its missing text is reported by the reader.
    if (!name.empty() && (name[0] == '/' || ("/" + name + "/").find("/../") != std::string::npos))
        reader.problem(
            line, key,
            "\"" + key + "\" " + name + " must name a picture among the resources, as \"chara/a.png\"");
}

// Reads one setting and checks what can be judged from its own values; anything that names an
// action waits for checkReferences. It returns a result even when there were problems, with
// defaults in the gaps.
SettingData readSetting(ElementReader& reader, const XMLElement* setting) {
    const std::string where = "\"setting\"";
    SettingData s;
    s.line = setting->GetLineNum();
    int hpMaxLine = 0, stmnMaxLine = 0;
    reader.readInt(setting, "number", where, s.number);
    reader.readString(setting, "name", where, s.name);
    reader.readInt(setting, "weight", where, s.weight);
    reader.readInt(setting, "hp_max", where, s.hpMax, &hpMaxLine);
    reader.readInt(setting, "hp_rec", where, s.hpRec);
    reader.readInt(setting, "stmn_max", where, s.stmnMax, &stmnMaxLine);
    reader.readInt(setting, "stmn_rec", where, s.stmnRec);
    // Without the line test, a missing "hp_max" would be reported a second time as a maximum of 0.
    // The same guard stands before the other range checks here and in readMotion.
    if (hpMaxLine > 0 && s.hpMax <= 0) {
        reader.problem(hpMaxLine, "hp_max",
                       "\"hp_max\" must be above 0 (it is " + std::to_string(s.hpMax) + ")");
    }
    if (stmnMaxLine > 0 && s.stmnMax <= 0) {
        reader.problem(stmnMaxLine, "stmn_max",
                       "\"stmn_max\" must be above 0 (it is " + std::to_string(s.stmnMax) + ")");
    }
    // Larger maximums overflowed the gauges' arithmetic once and leave no room for the damage sums.
    constexpr int kLargestSensibleMaximum = 1000000;
    for (const auto& [value, line, key] :
         {std::tuple{s.hpMax, hpMaxLine, "hp_max"}, std::tuple{s.stmnMax, stmnMaxLine, "stmn_max"}}) {
        // 1000000 itself passes; 1000001 is the first value warned about. The file still loads.
        if (line > 0 && value > kLargestSensibleMaximum)
            reader.warn(line, key,
                        "\"" + std::string(key) + "\" " + std::to_string(value) + " is above " +
                            std::to_string(kLargestSensibleMaximum) + ": no fight needs such a number");
    }
    // The element is looked up again because a missing weight leaves 0, which would otherwise draw
    // this warning, and a null pointer in the next line, on top of the missing-element problem.
    if (s.weight < 8 && setting->FirstChildElement("weight") != nullptr) {
        reader.warn(setting->FirstChildElement("weight")->GetLineNum(), "weight",
                    "\"weight\" " + std::to_string(s.weight) + " is below 8: knock-back never wears off");
    }
    for (int set = 0; set < 2; ++set) {
        const std::string prefix = set == 0 ? "ctrlA_" : "ctrlB_";
        for (int code = 0; code < 14; ++code) {
            const std::string key = prefix + kCtrlNames[code];
            // All 28 keys must be present, those of code 0 ("None") included, though that code's
            // action is never checked. An unused second tap, third tap or second right flick is
            // written as -1, not left out.
            reader.readInt(setting, key.c_str(), where, s.ctrl[set][code], &s.ctrlLine[set][code]);
        }
    }
    reader.readInt(setting, "maai00", where, s.maai[0]);
    reader.readInt(setting, "maai01", where, s.maai[1]);
    reader.readInt(setting, "maai_far", where, s.maaiFar);
    reader.readInt(setting, "SuitableDistance00", where, s.suitable[0]);
    reader.readInt(setting, "SuitableDistance01", where, s.suitable[1]);
    reader.readInt(setting, "AvoidanceDistance00", where, s.avoidance[0]);
    reader.readInt(setting, "AvoidanceDistance01", where, s.avoidance[1]);
    const char* const styleKeys[2] = {"ThinkStyleA", "ThinkStyleB"};
    for (int set = 0; set < 2; ++set) {
        // Declared inside the loop so that a missing second style does not inherit the first one's
        // line.
        int line = 0;
        reader.readInt(setting, styleKeys[set], where, s.think[set], &line);
        if (line > 0 && (s.think[set] < 0 || s.think[set] > 2)) {
            reader.warn(line, styleKeys[set],
                        "\"" + std::string(styleKeys[set]) + "\" " + std::to_string(s.think[set]) +
                            " is not a think style (0, 1 or 2): the computer then only steps when weak");
        }
    }
    for (int k = 0; k < kSheetCount; ++k) {
        // The number always has two digits: "imagefile03", "imagefile10".
        const std::string key = std::string("imagefile") + (k < 10 ? "0" : "") + std::to_string(k);
        // All eleven sheets must be named. A character that lacks one writes "none", which
        // checkReferences then holds against the pictures used.
        if (auto value = reader.text(setting, key.c_str(), where, false, &s.imageLine[k])) {
            s.imageFile[k] = *value;
            checkResourceName(reader, s.imageLine[k], key, *value);
        }
    }
    reader.readString(setting, "imagedowneffect", where, s.downEffect);
    // Looked up again for its line, which readString does not hand out.
    if (const XMLElement* e = setting->FirstChildElement("imagedowneffect"))
        checkResourceName(reader, e->GetLineNum(), "imagedowneffect", s.downEffect);
    readScript(reader, setting, "AiScriptA", s.scripts[0]);
    readScript(reader, setting, "AiScriptB", s.scripts[1]);
    return s;
}

// Reads one motion with its frame entries and checks each value by itself. The targets of "next"
// and the sheets behind the pictures need the rest of the file and are left to checkReferences.
MotionData readMotion(ElementReader& reader, const XMLElement* motionElement) {
    MotionData d;
    d.line = motionElement->GetLineNum();
    int actLine = 0;
    // Read before the rest so that the later messages can name the motion.
    reader.readInt(motionElement, "actNum", "\"motion\"", d.actNum, &actLine);
    // With "actNum" missing, d.actNum is still 0, and naming it would point the reader to action
    // 0.
    const std::string where =
        actLine > 0 ? "\"motion\" (actNum " + std::to_string(d.actNum) + ")" : "\"motion\"";
    Motion& m = d.motion;
    reader.readString(motionElement, "actName", where, m.actName);
    reader.readInt(motionElement, "motionNum", where, m.motionNum);
    reader.readInt(motionElement, "consumeStamina", where, m.consumeStamina);
    reader.readInt(motionElement, "hitState", where, m.hitState);
    reader.readInt(motionElement, "footInX", where, m.footInX);
    reader.readInt(motionElement, "footInY", where, m.footInY);
    reader.readInt(motionElement, "attackIndex", where, m.attackIndex);
    reader.readInt(motionElement, "attackReach", where, m.attackReach);
    reader.readInt(motionElement, "attackTarget", where, m.attackTarget);
    reader.readInt(motionElement, "attackPower", where, m.attackPower);
    reader.readInt(motionElement, "attackStopPower", where, m.attackStopPower);
    reader.readInt(motionElement, "attackStopBack", where, m.attackStopBack);
    reader.readInt(motionElement, "guardcrush", where, m.guardcrush);
    int counterLine = 0;
    if (auto value = reader.text(motionElement, "counterBy", where, false, &counterLine)) {
        // A text that does not begin with a number is stored as 0, with the warning below.
        m.counterBy = static_cast<float>(parseDecimalDouble(value->c_str()));
        if (!isPlainDecimal(*value)) {
            reader.warn(counterLine, "counterBy",
                        "\"counterBy\" in " + where + " reads as " + std::to_string(m.counterBy) + ": \"" +
                            *value + "\" is not a plain number");
        }
    }
    reader.readInt(motionElement, "guardpoint", where, m.guardpoint);
    int impactLine = 0;
    reader.readInt(motionElement, "impact", where, m.impact, &impactLine);
    if (impactLine > 0 && (m.impact < 0 || m.impact > 2)) {
        reader.warn(impactLine, "impact",
                    "\"impact\" " + std::to_string(m.impact) + " in " + where +
                        " is not 0, 1 or 2: the knock-out banner has bands for impacts 1 and 2 only");
    }
    reader.readInt(motionElement, "next", where, m.next, &d.nextLine);
    // The two sounds may be empty, but their elements must still be there.
    reader.readString(motionElement, "sound", where, m.sound, true);
    reader.readString(motionElement, "hitsound", where, m.hitsound, true);

    for (const XMLElement* item = motionElement->FirstChildElement("item"); item != nullptr;
         item = item->NextSiblingElement("item")) {
        const std::string itemWhere = "\"item\" of " + where;
        MotionItem entry;
        reader.readInt(item, "count", itemWhere, entry.count);
        int pictureLine = 0;
        reader.readInt(item, "numInTexture", itemWhere, entry.numInTexture, &pictureLine);
        int ctrlableLine = 0;
        reader.readInt(item, "ctrlable", itemWhere, entry.ctrlable, &ctrlableLine);
        if (ctrlableLine > 0 && entry.ctrlable != 0 && entry.ctrlable != 1) {
            reader.warn(ctrlableLine, "ctrlable",
                        "\"ctrlable\" " + std::to_string(entry.ctrlable) + " in " + itemWhere +
                            " is neither 0 nor 1: commands are taken but never start a motion");
        }
        // A picture must be sheet x 100 + cell of the frame grid.
        const auto checkPicture = [&](int picture, int line, const char* element) {
            // Negative numbers are caught first because the tests below would let small ones
            // through: -5 / 100 is 0 and -5 % 100 is -5, both under the upper limits.
            if (picture < 0) {
                reader.problem(line, element,
                               "picture " + std::to_string(picture) + " in " + itemWhere +
                                   " is negative; it must be sheet x 100 + cell");
            } else if (picture / 100 >= kSheetCount) {
                // 1100 is the first number refused here: 1100 / 100 is sheet 11.
                reader.problem(line, element,
                               "picture " + std::to_string(picture) + " in " + itemWhere + " names sheet " +
                                   std::to_string(picture / 100) + ", outside 0 to 10");
            } else if (picture % 100 >= kCellCount) {
                // 323 is sheet 3, cell 23, and passes; 324 names cell 24 and is refused.
                reader.problem(line, element,
                               "picture " + std::to_string(picture) + " in " + itemWhere + " names cell " +
                                   std::to_string(picture % 100) + ", outside 0 to 23");
            }
        };
        if (pictureLine > 0) checkPicture(entry.numInTexture, pictureLine, "numInTexture");
        // Optional: the pictures of the entry's first steps, comma-separated.
        if (const XMLElement* steps = item->FirstChildElement("inbetweens")) {
            // An element without text means no such pictures and is not a problem.
            const std::string list = steps->GetText() != nullptr ? steps->GetText() : "";
            std::size_t start = 0;
            // `start` may equal the size, so the empty piece after a trailing comma is seen and
            // refused: in "101," the second round starts at 4, the size. Without a comma left,
            // `start` becomes size + 1 and the loop ends.
            while (start <= list.size() && !list.empty()) {
                const std::size_t comma = std::min(list.find(',', start), list.size());
                const std::string part = list.substr(start, comma - start);
                // Checked piece by piece and not with explode, which would turn a bad piece into
                // 0, a valid picture number, without a word.
                if (!isPlainInteger(part)) {
                    reader.problem(steps->GetLineNum(), "inbetweens",
                                   "\"" + part + "\" in the \"inbetweens\" of " + itemWhere +
                                       " is not a picture number (sheet x 100 + cell)");
                } else {
                    entry.inbetweens.push_back(parseDecimalInt(part.c_str()));
                    checkPicture(entry.inbetweens.back(), steps->GetLineNum(), "inbetweens");
                }
                start = comma + 1;
            }
        }
        m.items.push_back(entry);
        // Prefers the line of "numInTexture", where a wrong picture has to be corrected, to that
        // of the whole item.
        d.itemLines.push_back(pictureLine > 0 ? pictureLine : item->GetLineNum());
    }
    if (m.items.empty()) {
        reader.problem(d.line, "item", where + " has no frame entry (\"item\")");
    }
    if (m.attackReach != 0 && (m.attackTarget < 1 || m.attackTarget > 7)) {
        reader.warn(d.line, "attackTarget",
                    where + " has a reach but attack kind " + std::to_string(m.attackTarget) +
                        ", outside 1 to 7: it never connects");
    }
    // A motion with reach 0 is not checked. An empty item list is passed over because it is
    // already a problem. The index counts from 0: with three items, 2 is the last that fits.
    if (m.attackReach != 0 && !m.items.empty() &&
        (m.attackIndex < 0 || static_cast<std::size_t>(m.attackIndex) >= m.items.size())) {
        reader.warn(d.line, "attackIndex",
                    where + " has a reach but \"attackIndex\" " + std::to_string(m.attackIndex) +
                        " names no frame entry: the attack is never resolved");
    }
    return d;
}

// Checks between the parts of the file, on what the loader would keep: the last setting's values,
// the first setting's scripts, and the last motion stored under each action number.
void checkReferences(ElementReader& reader, const CharacterData& data, int actionLine) {
    // front() and back() below need at least one setting. Its absence is already a problem, so the
    // file is refused without these checks.
    if (data.settings.empty()) return;
    // A later motion replaces an earlier one with the same number, in the order fillFighter stores
    // them. An earlier duplicate is thus not checked for its references. The pointers lead into
    // data.motions, which must not change meanwhile.
    std::map<int, const MotionData*> kept;
    for (const MotionData& m : data.motions) kept[m.actNum] = &m;
    const auto defined = [&](int act) { return kept.count(act) != 0; };

    for (const FixedAction& fixed : kFixedActions) {
        if (!defined(fixed.act)) {
            reader.problem(actionLine, "action",
                           "action " + std::to_string(fixed.act) + " (" + fixed.role + ") is not defined");
        }
    }

    const SettingData& last = data.settings.back();
    for (int set = 0; set < 2; ++set) {
        const std::string prefix = set == 0 ? "ctrlA_" : "ctrlB_";
        const int* row = last.ctrl[set];
        // Code 0, "None", is skipped. For every code but the three below, -1 is an ordinary number
        // and is reported unless a motion defines it.
        for (int code = 1; code < 14; ++code) {
            // Entries the touch controls never send: a chain shortened by -1 stops before them.
            if (code == kCodeTap02 && row[kCodeTap02] == -1) continue;
            // A Tap02 of -1 excuses Tap03 as well, whatever it holds, just as fillFighter then
            // limits the chain to one tap. The two places must stay in step.
            if (code == kCodeTap03 && (row[kCodeTap03] == -1 || row[kCodeTap02] == -1)) continue;
            if (code == kCodeRightFlick02 && row[kCodeRightFlick02] == -1) continue;
            if (last.ctrlLine[set][code] == 0 || defined(row[code])) continue;
            const std::string key = prefix + kCtrlNames[code];
            reader.problem(
                last.ctrlLine[set][code], key,
                "\"" + key + "\" names action " + std::to_string(row[code]) + ", which no motion defines");
        }
    }

    const SettingData& first = data.settings.front();
    for (int set = 0; set < 2; ++set) {
        const std::string script = set == 0 ? "AiScriptA" : "AiScriptB";
        for (const ScriptLine& line : first.scripts[set]) {
            // An empty piece in a script line arrives here as action 0, because explode keeps it.
            for (int act : line.actions) {
                if (defined(act)) continue;
                reader.problem(line.line, "ai",
                               "script line in \"" + script + "\" names action " + std::to_string(act) +
                                   ", which no motion defines");
            }
        }
    }

    if (last.imageLine[1] > 0 && last.imageFile[1] == "none") {
        reader.problem(last.imageLine[1], "imagefile01",
                       "\"imagefile01\" must name a sheet: the fight's first picture comes from sheet 1");
    }

    // Goes through the map, so these problems come in the order of the action numbers, not of the
    // file.
    for (const auto& [act, m] : kept) {
        if (m->nextLine > 0 && !defined(m->motion.next)) {
            reader.problem(m->nextLine, "next",
                           "\"next\" of motion " + std::to_string(act) + " names action " +
                               std::to_string(m->motion.next) + ", which no motion defines");
        }
        for (std::size_t i = 0; i < m->motion.items.size(); ++i) {
            const MotionItem& item = m->motion.items[i];
            std::vector<int> pictures = item.inbetweens;
            // The main picture goes in front, so index 0 stands for "numInTexture" and the others
            // for "inbetweens" when the message is built.
            pictures.insert(pictures.begin(), item.numInTexture);
            for (std::size_t k = 0; k < pictures.size(); ++k) {
                const int picture = pictures[k];
                const int sheet = picture / 100;
                // Also protects the lines below: `sheet` is an index into arrays of kSheetCount
                // entries.
                if (picture < 0 || sheet >= kSheetCount || picture % 100 >= kCellCount)
                    continue;  // reported above
                if (last.imageLine[sheet] > 0 && last.imageFile[sheet] == "none") {
                    reader.problem(m->itemLines[i], k == 0 ? "numInTexture" : "inbetweens",
                                   "picture " + std::to_string(picture) + " of motion " +
                                       std::to_string(act) + " is on sheet " + std::to_string(sheet) +
                                       ", which \"imagefile" + (sheet < 10 ? "0" : "") +
                                       std::to_string(sheet) + "\" marks \"none\"");
                }
            }
        }
    }
}

// Reads the whole document under `root`, with every problem it has.
CharacterData readCharacter(const std::string& file, const XMLElement* root,
                            std::vector<CharaProblem>& problems, std::vector<CharaProblem>& warnings) {
    // The reader writes straight into the caller's lists, so the problems of all steps end up
    // together, in the order they were met.
    ElementReader reader(file, problems, warnings);
    CharacterData data;
    for (const XMLElement* s = root->FirstChildElement("setting"); s != nullptr;
         s = s->NextSiblingElement("setting")) {
        data.settings.push_back(readSetting(reader, s));
    }
    if (data.settings.empty()) reader.problem(root->GetLineNum(), "setting", "missing element \"setting\"");

    const XMLElement* action = root->FirstChildElement("action");
    if (action == nullptr) {
        reader.problem(root->GetLineNum(), "action", "missing element \"action\" (the motions)");
        // Without motions every reference would fail, so checkReferences is not run and this one
        // problem stands for them all.
        return data;
    }
    for (const XMLElement* m = action->FirstChildElement("motion"); m != nullptr;
         m = m->NextSiblingElement("motion")) {
        data.motions.push_back(readMotion(reader, m));
    }
    // The line of "action" is where an undefined fixed action is reported, as it has no element of
    // its own.
    checkReferences(reader, data, action->GetLineNum());
    return data;
}

// Expects data read without problems and a fighter that is not null; both callers test this first.
// Settings are applied in file order, so the plain values of a later one overwrite those of an
// earlier one.
void fillFighter(const CharacterData& data, Fighter* fighter) {
    for (const SettingData& s : data.settings) {
        fighter->number = s.number;
        fighter->name = s.name;
        fighter->weight = s.weight;
        fighter->hpMax = s.hpMax;
        fighter->hpRec = s.hpRec;
        fighter->stmnMax = s.stmnMax;
        fighter->stmnRec = s.stmnRec;
        // The fighter starts with full gauges: the current value and its limit both equal the
        // maximum.
        fighter->hp = fighter->hpLimit = s.hpMax;
        fighter->stamina = fighter->staminaLimit = s.stmnMax;
        for (int set = 0; set < 2; ++set) {
            for (int code = 0; code < 14; ++code) fighter->ctrlMotion[set][code] = s.ctrl[set][code];
            // The chain length follows from the -1 entries: Tap02 at -1 gives 1, Tap03 alone at -1
            // gives 2, neither gives 3.
            const int* row = s.ctrl[set];
            // A Tap02 of -1 stops the chain at one tap, whatever Tap03 holds.
            fighter->tapChainMax[set] = row[kCodeTap02] == -1 ? 1 : (row[kCodeTap03] == -1 ? 2 : 3);
            fighter->flickChainMax[set] = row[kCodeRightFlick02] != -1 ? 2 : 1;
            fighter->maai[set] = s.maai[set];
            fighter->suitableDistance[set] = s.suitable[set];
            fighter->avoidanceDistance[set] = s.avoidance[set];
            fighter->thinkStyle[set] = s.think[set];
        }
        fighter->maaiFar = s.maaiFar;
        for (int k = 0; k < kSheetCount; ++k) fighter->imageFile[k] = s.imageFile[k];
        fighter->imageDownEffect = s.downEffect;
        for (int set = 0; set < 2; ++set) {
            // The line numbers served the messages only; the fighter gets the bare action lists.
            std::vector<std::vector<int>> lines;
            for (const ScriptLine& line : s.scripts[set]) lines.push_back(line.actions);
            fighter->setAIToken(set, lines);
        }
    }
    // Stored in file order, which checkReferences relies on when it takes the last motion of each
    // number as the one kept.
    for (const MotionData& m : data.motions) fighter->setMotion(m.actNum, m.motion);
}

// Parses `text` into `doc`; the root element, or nullptr with the reason in `problems`.
XMLElement* parseDocument(const std::string& file, const std::optional<std::string>& text, XMLDocument& doc,
                          std::vector<CharaProblem>& problems) {
    // No text at all means the file could not be read. An empty text is a different case: it goes
    // on to the parser, which reports an empty document.
    if (!text) {
        problems.push_back(CharaProblem{file, 0, "", "cannot read the file"});
        return nullptr;
    }
    if (doc.Parse(text->data(), text->size()) != tinyxml2::XML_SUCCESS) {
        const char* detail = doc.ErrorStr();
        problems.push_back(
            CharaProblem{file, doc.ErrorLineNum(), "",
                         std::string("not well-formed XML: ") + (detail ? detail : "parse error")});
        return nullptr;
    }
    // The element belongs to `doc` and is valid only as long as `doc` lives and is not parsed into
    // again.
    XMLElement* root = doc.RootElement();
    // A well-formed text can still lack an element, for instance when it holds nothing but a
    // comment.
    if (root == nullptr) problems.push_back(CharaProblem{file, 0, "", "the file holds no element"});
    return root;
}

void logProblems(const std::vector<CharaProblem>& problems) {
    // The text is passed as an argument, not as the format, because it quotes the file and may
    // contain a "%".
    for (const CharaProblem& p : problems) eng::log(eng::LogLevel::Warning, "%s", p.toString().c_str());
}

CharaLoadStatus statusOf(std::vector<CharaProblem> problems, std::vector<CharaProblem> warnings = {}) {
    CharaLoadStatus status;
    // Must come before the move below, which would leave `problems` empty and make every status
    // look good.
    status.ok = problems.empty();
    status.problems = std::move(problems);
    status.warnings = std::move(warnings);
    return status;
}

}  // namespace

// The returned element is owned by document_: it is valid until the next call or until document_
// is reset, as readDataFromXml_Fighter does. On failure the result is nullptr and the reasons are
// in readProblems_.
tinyxml2::XMLElement* CharacterLoader::readDataFromXml(const char* path) {
    readProblems_.clear();
    const std::string file = path != nullptr ? path : "";
    document_ = std::make_unique<XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* root =
        parseDocument(file, eng::files().readAll(file, eng::FileKind::Character), *document_, readProblems_);
    if (root == nullptr) document_.reset();
    return root;
}

// The fighter is filled completely or not touched at all: everything is read into CharacterData
// first and copied over only when no problem was found. A null fighter makes it a mere check.
CharaLoadStatus CharacterLoader::readDataFromXml_Fighter(const char* path, Fighter* fighter) {
    const std::string file = path != nullptr ? path : "";
    const XMLElement* root = readDataFromXml(path);
    if (root == nullptr) {
        eng::logInfo("xml:rootElement-get");
        // The reasons were left in readProblems_ by readDataFromXml; the status gets a copy.
        return statusOf(readProblems_);
    }
    std::vector<CharaProblem> problems, warnings;
    const CharacterData data = readCharacter(file, root, problems, warnings);
    if (problems.empty() && fighter != nullptr) fillFighter(data, fighter);
    // Warnings are not logged here. They reach the caller through the status.
    logProblems(problems);
    // `root` is invalid from here on. Nothing below needs it, since `data` and the problems hold
    // their own strings.
    document_.reset();
    return statusOf(std::move(problems), std::move(warnings));
}

CharaLoadStatus CharacterLoader::loadCharacterText(const std::string& file, const std::string& xmlText,
                                                   Fighter* fighter) {
    // A local document, so a tree handed out earlier by readDataFromXml stays valid. Unlike
    // readDataFromXml_Fighter, this path writes no log lines itself.
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    std::vector<CharaProblem> problems;
    const XMLElement* root = parseDocument(file, xmlText, doc, problems);
    if (root == nullptr) return statusOf(std::move(problems));
    std::vector<CharaProblem> warnings;
    const CharacterData data = readCharacter(file, root, problems, warnings);
    if (problems.empty() && fighter != nullptr) fillFighter(data, fighter);
    return statusOf(std::move(problems), std::move(warnings));
}

CharaLoadStatus CharacterLoader::validateCharacterText(const std::string& file, const std::string& xmlText) {
    // The null fighter leaves out the filling and nothing else, so a text passes here exactly when
    // it would load.
    return loadCharacterText(file, xmlText, nullptr);
}

CharaLoadStatus CharacterLoader::validateCharacterFile(const std::string& path) {
    const std::optional<std::string> text = eng::files().readAll(path, eng::FileKind::Character);
    // Tested here because the text is dereferenced below. `file` in the messages is then the path
    // itself.
    if (!text) return statusOf({CharaProblem{path, 0, "", "cannot read the file"}});
    return validateCharacterText(path, *text);
}

// Defined here, where tinyxml2.h is included, because destroying document_ needs the complete
// XMLDocument type.
CharacterLoader::CharacterLoader() = default;
CharacterLoader::~CharacterLoader() = default;
