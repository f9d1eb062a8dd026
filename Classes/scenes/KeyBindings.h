// Which keys play a fight: each key stands for a touch gesture or a button, so the keyboard goes
// through the same gesture recogniser and button handlers as the mouse and the finger. Defaults
// below; "controls.conf" in the user's configuration folder (beside settings.txt) remaps them.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "eng/Input.h"

enum class FightKeyAction { Tap, FlickRight, FlickLeft, FlickUp, FlickDown, Guard, Switch, Pause };

struct KeyBindings {
    static constexpr const char* kFileName = "controls.conf";

    // J = tap, W/A/S/D and the arrows = flicks (up, left, down, right), K = Guard, L = Switch,
    // P = Pause. Held past the charge time, a tap or flick key gives the charged gesture.
    static KeyBindings defaults();
    // The defaults with the file's lines applied: "ACTION = KEY, KEY, ..." where ACTION is one of
    // tap, flickRight, flickLeft, flickUp, flickDown, guard, switch, pause and a KEY is a letter or
    // left, right, up, down, space, enter. A line replaces every key of its action; a key named
    // by a later line leaves its earlier action. '#' starts a comment line; a bad line is logged
    // with its number and skipped; a missing file keeps the defaults.
    static KeyBindings load(const std::string& configFolder);
    static void applyText(const std::string& text, const std::string& where, KeyBindings& into);

    std::optional<FightKeyAction> actionFor(eng::KeyCode key) const;
    // The keys of one action, in key order, as "j" or "w, up": for the list of controls.
    std::string keysOf(FightKeyAction action) const;

    std::map<eng::KeyCode, FightKeyAction> keys;
};
