// Key bindings of the fight: defaults, the "controls.conf" file, and look-ups.
#include "KeyBindings.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "eng/Files.h"
#include "eng/Log.h"

namespace {

// A name must be longer than this prefix to count as a right-hand one, so a bare "right" falls
// through to the bad-line message.
const std::string kRightPrefix = "right";

// One row ties an action to its spelling in controls.conf, for parsing (findAction) and for
// printing (actionName).
struct ActionName {
    FightKeyAction action;
    const char* name;
};
// An action without a row here cannot be remapped, and actionName gives "" for it. No name may
// begin with "pad" or "right", because those prefixes are cut off before the look-up.
constexpr ActionName kActionNames[] = {
    {FightKeyAction::Tap, "tap"},
    {FightKeyAction::FlickRight, "flickRight"},
    {FightKeyAction::FlickLeft, "flickLeft"},
    {FightKeyAction::FlickUp, "flickUp"},
    {FightKeyAction::FlickDown, "flickDown"},
    {FightKeyAction::Guard, "guard"},
    {FightKeyAction::Switch, "switch"},
    {FightKeyAction::Pause, "pause"},
    {FightKeyAction::ChargedTap, "chargedTap"},
    {FightKeyAction::Charge, "charge"},
};

// A controls.conf action name: "flickUp" for keys, "padFlickUp" for controller buttons.
const ActionName* findAction(const std::string& name, bool& pad) {
    // Set even when no action matches. The length test keeps a bare "pad" from leaving an empty
    // string, whose first letter is changed below.
    pad = name.size() > 3 && name.compare(0, 3, "pad") == 0;
    std::string bare = pad ? name.substr(3) : name;
    // Lowers the first letter alone: "padFlickUp" becomes "flickUp" and matches, while
    // "padflickup" becomes "flickup" and does not.
    if (pad) bare[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(bare[0])));
    for (const auto& a : kActionNames) {
        if (bare == a.name) return &a;
    }
    return nullptr;
}

// Takes the action off every code it had, then gives it the new ones. A code that belonged to
// another action moves over: with the default keys, "guard = j" frees K and turns J from Tap to
// Guard, which leaves Tap without a key.
template <class Code>
void replaceAction(std::map<Code, FightKeyAction>& map, FightKeyAction action,
                   const std::vector<Code>& codes) {
    for (auto it = map.begin(); it != map.end();) {
        // Erasing invalidates the iterator, so the walk goes on from the one erase returns.
        it = it->second == action ? map.erase(it) : std::next(it);
    }
    for (const Code c : codes) map[c] = action;
}

// Follows the map's order, not the order in the file, and gives "" when nothing is bound to the
// action.
template <class Code>
std::string codesOf(const std::map<Code, FightKeyAction>& map, FightKeyAction action,
                    const char* (*name)(Code)) {
    std::string out;
    for (const auto& [code, a] : map) {
        if (a != action) continue;
        if (!out.empty()) out += ", ";
        out += name(code);
    }
    return out;
}

// Keys that mean something else everywhere (the back and menu keys) cannot be bound. Backspace can:
// a fight has no text field.
bool bindable(eng::KeyCode key) {
    // A refused key makes applyText drop its whole line, not just that key.
    switch (key) {
        case eng::KeyCode::Unknown:
        case eng::KeyCode::Other:
        case eng::KeyCode::Back:
        case eng::KeyCode::Menu:
        case eng::KeyCode::M:
            return false;
        default:
            return true;
    }
}

// Cutting '\r' lets a file with Windows line ends parse. A string of blanks alone gives "". For "
// tap \r" the first kept character is at 2 and the last at 4, so the length is 4 - 2 + 1 = 3.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

}  // namespace

KeyBindings KeyBindings::defaults() {
    using eng::KeyCode;
    KeyBindings b;
    // ChargedTap and Charge get no key here; on the keyboard the charged gestures come from
    // holding, unless controls.conf binds them.
    b.keys = {
        {KeyCode::J, FightKeyAction::Tap},
        {KeyCode::D, FightKeyAction::FlickRight},
        {KeyCode::Right, FightKeyAction::FlickRight},
        {KeyCode::A, FightKeyAction::FlickLeft},
        {KeyCode::Left, FightKeyAction::FlickLeft},
        {KeyCode::W, FightKeyAction::FlickUp},
        {KeyCode::Up, FightKeyAction::FlickUp},
        {KeyCode::S, FightKeyAction::FlickDown},
        {KeyCode::Down, FightKeyAction::FlickDown},
        {KeyCode::K, FightKeyAction::Guard},
        {KeyCode::L, FightKeyAction::Switch},
        {KeyCode::P, FightKeyAction::Pause},
    };
    using eng::PadButton;
    b.buttons = {
        {PadButton::A, FightKeyAction::Tap},
        {PadButton::B, FightKeyAction::ChargedTap},
        {PadButton::DpadRight, FightKeyAction::FlickRight},
        {PadButton::StickRight, FightKeyAction::FlickRight},
        {PadButton::DpadLeft, FightKeyAction::FlickLeft},
        {PadButton::StickLeft, FightKeyAction::FlickLeft},
        {PadButton::DpadUp, FightKeyAction::FlickUp},
        {PadButton::StickUp, FightKeyAction::FlickUp},
        {PadButton::DpadDown, FightKeyAction::FlickDown},
        {PadButton::StickDown, FightKeyAction::FlickDown},
        {PadButton::LeftShoulder, FightKeyAction::Charge},
        {PadButton::RightShoulder, FightKeyAction::Charge},
        {PadButton::RightTrigger, FightKeyAction::Guard},
        {PadButton::Y, FightKeyAction::Switch},
        {PadButton::Start, FightKeyAction::Pause},
    };
    return b;
}

void KeyBindings::applyText(const std::string& text, const std::string& where, KeyBindings& into) {
    applyText(text, where, into, nullptr);
}

// Works line by line, so a later line wins over an earlier one. The codes of a line are gathered
// first and applied only when all of them are good; a bad line therefore leaves the bindings as
// they were.
void KeyBindings::applyText(const std::string& text, const std::string& where, KeyBindings& into,
                            KeyBindings* right) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number += 1;
        const std::string content = trim(line);
        // '#' counts only as the first character; further along it is read as part of a key name.
        if (content.empty() || content[0] == '#') continue;
        const auto eq = content.find('=');
        // Without '=' the name stays empty, matches no action and ends in the message below,
        // before eq is used to cut out the key list.
        std::string name = eq == std::string::npos ? "" : trim(content.substr(0, eq));
        // "rightTap", "rightPadGuard": the right-hand person's set in versus.
        const bool forRight =
            name.size() > kRightPrefix.size() && name.compare(0, kRightPrefix.size(), kRightPrefix) == 0;
        // The prefixes come off in turn: "rightPadGuard" becomes "padGuard" here, and findAction
        // makes that "guard" with pad set.
        if (forRight) {
            name = name.substr(kRightPrefix.size());
            name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        }
        bool pad = false;
        const ActionName* action = findAction(name, pad);
        // The action is looked up first, so a misspelt right-hand line is still reported when no
        // right set is wanted.
        if (action != nullptr && forRight && right == nullptr) continue;  // read where versus is played
        if (action == nullptr) {
            eng::logInfo(
                "%s:%d: expected \"ACTION = KEY, ...\" with ACTION one of tap, chargedTap, flickRight, "
                "flickLeft, flickUp, flickDown, charge, guard, switch, pause (or padTap, ..., padCharge for "
                "controller buttons; rightTap, ..., rightPadCharge for the right-hand player in versus); "
                "line skipped",
                where.c_str(), number);
            continue;
        }
        std::vector<eng::KeyCode> keys;
        std::vector<eng::PadButton> buttons;
        std::istringstream list(content.substr(eq + 1));
        std::string word;
        bool ok = true;
        // A comma at the very end adds no empty word, so "j," reads as "j" alone.
        while (std::getline(list, word, ',')) {
            std::string key = trim(word);
            // Key and button names may be written in either case, unlike action names.
            for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (pad) {
                const eng::PadButton button = eng::padButtonByName(key);
                ok = button != eng::PadButton::Unknown;
                if (ok) buttons.push_back(button);
            } else {
                const eng::KeyCode code = eng::keyByName(key);
                ok = bindable(code);
                if (ok) keys.push_back(code);
            }
            if (!ok) {
                eng::logInfo("%s:%d: \"%s\" is not a %s a fight can use; line skipped", where.c_str(), number,
                             key.c_str(), pad ? "controller button" : "key");
                break;
            }
        }
        // An empty list, as in "guard =", is skipped without a message and keeps the action's
        // bindings; it does not clear them.
        if (!ok || (keys.empty() && buttons.empty())) continue;
        // right is not null here: a right-hand line without a right set was skipped above.
        KeyBindings& target = forRight ? *right : into;
        if (pad) {
            replaceAction(target.buttons, action->action, buttons);
        } else {
            replaceAction(target.keys, action->action, keys);
        }
    }
}

// The text of controls.conf in the folder, and its path; nothing when there is none or the bounded
// reader refuses it (a FIFO, a device, a file larger than a configuration file can be).
std::optional<std::pair<std::string, std::string>> KeyBindings::readFile(const std::string& configFolder) {
    // With an empty folder the path would be the bare file name, looked up in the working
    // directory.
    if (configFolder.empty()) return std::nullopt;
    const std::string path = (std::filesystem::path(configFolder) / kFileName).string();
    const eng::FileRead file = eng::readBoundedFile(path, eng::FileKind::Config);
    if (!file.ok()) return std::nullopt;
    // Text first, path second; applyText uses the path only to name the file in its messages.
    return std::make_pair(file.bytes, path);
}

KeyBindings KeyBindings::load(const std::string& configFolder) {
    KeyBindings bindings = defaults();
    if (const auto file = readFile(configFolder)) applyText(file->first, file->second, bindings);
    return bindings;
}

// Has no Pause key, so on a shared keyboard pausing is left to the left set's key unless the file
// adds one.
KeyBindings KeyBindings::rightDefaults() {
    using eng::KeyCode;
    KeyBindings b;
    b.keys = {
        {KeyCode::Enter, FightKeyAction::Tap},        {KeyCode::Right, FightKeyAction::FlickRight},
        {KeyCode::Left, FightKeyAction::FlickLeft},   {KeyCode::Up, FightKeyAction::FlickUp},
        {KeyCode::Down, FightKeyAction::FlickDown},   {KeyCode::RightShift, FightKeyAction::Guard},
        {KeyCode::Backspace, FightKeyAction::Switch}, {KeyCode::RightCtrl, FightKeyAction::Charge},
    };
    b.buttons = defaults().buttons;
    return b;
}

VersusBindings VersusBindings::load(const std::string& configFolder) {
    VersusBindings v{KeyBindings::defaults(), KeyBindings::rightDefaults()};
    // One pass over the file fills both sets, each starting from its own defaults.
    if (const auto file = KeyBindings::readFile(configFolder))
        KeyBindings::applyText(file->first, file->second, v.left, &v.right);
    // Has to follow the file's lines, since they can give the right set new keys that the left one
    // must then lose.
    v.settle();
    return v;
}

VersusBindings VersusBindings::defaults() {
    VersusBindings v{KeyBindings::defaults(), KeyBindings::rightDefaults()};
    v.settle();
    return v;
}

// The right set wins a key both claim: with the defaults the left one loses the arrows and keeps
// W, A, S and D. Buttons stay in both sets, as each person has a controller.
void VersusBindings::settle() {
    for (const auto& [key, action] : right.keys) left.keys.erase(key);
}

std::optional<FightKeyAction> KeyBindings::actionFor(eng::KeyCode key) const {
    const auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

std::optional<FightKeyAction> KeyBindings::actionFor(eng::PadButton button) const {
    const auto it = buttons.find(button);
    if (it == buttons.end()) return std::nullopt;
    return it->second;
}

std::string KeyBindings::keysOf(FightKeyAction action) const {
    return codesOf(keys, action, &eng::keyName);
}

std::string KeyBindings::buttonsOf(FightKeyAction action) const {
    return codesOf(buttons, action, &eng::padButtonName);
}

// Gives "" rather than null for an action missing from the table, so the result can be printed as
// it is.
const char* KeyBindings::actionName(FightKeyAction action) {
    for (const auto& a : kActionNames) {
        if (a.action == action) return a.name;
    }
    return "";
}
