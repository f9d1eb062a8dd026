// Key bindings of the fight: defaults, the "controls.conf" file, and look-ups.
#include "KeyBindings.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "eng/Log.h"

namespace {

struct ActionName {
    FightKeyAction action;
    const char* name;
};
constexpr ActionName kActionNames[] = {
    {FightKeyAction::Tap, "tap"},
    {FightKeyAction::FlickRight, "flickRight"},
    {FightKeyAction::FlickLeft, "flickLeft"},
    {FightKeyAction::FlickUp, "flickUp"},
    {FightKeyAction::FlickDown, "flickDown"},
    {FightKeyAction::Guard, "guard"},
    {FightKeyAction::Switch, "switch"},
    {FightKeyAction::Pause, "pause"},
};

// Keys that mean something else everywhere (the back and menu keys, text editing) cannot be bound.
bool bindable(eng::KeyCode key) {
    switch (key) {
        case eng::KeyCode::Unknown:
        case eng::KeyCode::Other:
        case eng::KeyCode::Back:
        case eng::KeyCode::Menu:
        case eng::KeyCode::Backspace:
        case eng::KeyCode::M:
            return false;
        default:
            return true;
    }
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

}  // namespace

KeyBindings KeyBindings::defaults() {
    using eng::KeyCode;
    KeyBindings b;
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
    return b;
}

void KeyBindings::applyText(const std::string& text, const std::string& where, KeyBindings& into) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number += 1;
        const std::string content = trim(line);
        if (content.empty() || content[0] == '#') continue;
        const auto eq = content.find('=');
        const std::string name = eq == std::string::npos ? "" : trim(content.substr(0, eq));
        const ActionName* action = nullptr;
        for (const auto& a : kActionNames) {
            if (name == a.name) action = &a;
        }
        if (action == nullptr) {
            eng::logInfo(
                "%s:%d: expected \"ACTION = KEY, ...\" with ACTION one of tap, flickRight, "
                "flickLeft, flickUp, flickDown, guard, switch, pause; line skipped",
                where.c_str(), number);
            continue;
        }
        std::vector<eng::KeyCode> keys;
        std::istringstream list(content.substr(eq + 1));
        std::string word;
        bool ok = true;
        while (std::getline(list, word, ',')) {
            std::string key = trim(word);
            for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const eng::KeyCode code = eng::keyByName(key);
            if (!bindable(code)) {
                eng::logInfo("%s:%d: \"%s\" is not a key a fight can use; line skipped", where.c_str(),
                             number, key.c_str());
                ok = false;
                break;
            }
            keys.push_back(code);
        }
        if (!ok || keys.empty()) continue;
        for (auto it = into.keys.begin(); it != into.keys.end();) {
            it = it->second == action->action ? into.keys.erase(it) : std::next(it);
        }
        for (const eng::KeyCode k : keys) into.keys[k] = action->action;
    }
}

KeyBindings KeyBindings::load(const std::string& configFolder) {
    KeyBindings bindings = defaults();
    if (configFolder.empty()) return bindings;
    const std::string path = (std::filesystem::path(configFolder) / kFileName).string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return bindings;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    applyText(text.str(), path, bindings);
    return bindings;
}

std::optional<FightKeyAction> KeyBindings::actionFor(eng::KeyCode key) const {
    const auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

std::string KeyBindings::keysOf(FightKeyAction action) const {
    std::string out;
    for (const auto& [key, a] : keys) {
        if (a != action) continue;
        if (!out.empty()) out += ", ";
        out += eng::keyName(key);
    }
    return out;
}
