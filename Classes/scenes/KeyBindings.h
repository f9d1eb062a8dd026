// Which keys and game-controller buttons play a fight: each stands for a touch gesture or a
// button, so the keyboard and the controller go through the same gesture recogniser and button
// handlers as the mouse and the finger. Defaults below; "controls.conf" in the user's
// configuration folder (beside settings.txt) remaps them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "eng/Input.h"

// ChargedTap is a tap that counts as held past the charge time at once; Charge is held with a
// flick to make it charged.
enum class FightKeyAction {
    Tap,
    FlickRight,
    FlickLeft,
    FlickUp,
    FlickDown,
    Guard,
    Switch,
    Pause,
    ChargedTap,
    Charge
};

struct KeyBindings {
    static constexpr const char* kFileName = "controls.conf";

    // J = tap, W/A/S/D and the arrows = flicks (up, left, down, right), K = Guard, L = Switch,
    // P = Pause. Held past the charge time, a tap or flick key gives the charged gesture.
    // Controller: A = tap, B = charged tap, the d-pad and the left stick = flicks, a shoulder
    // button held = the flicks charged, right trigger = Guard, Y = Switch, Start = Pause. (The
    // controller's Back, and B while a menu is open, are the back key: frontend::MenuFocus.)
    static KeyBindings defaults();
    // The defaults with the file's lines applied: "ACTION = KEY, KEY, ..." where ACTION is one of
    // tap, flickRight, flickLeft, flickUp, flickDown, guard, switch, pause, chargedTap, charge and
    // a KEY is a letter or left, right, up, down, space, enter, backspace, rshift, rctrl. The same actions
    // with "pad" before them (padTap, padFlickRight, ..., padCharge) take controller buttons instead ("a",
    // "dpleft", "stickright", "righttrigger", ...: eng::padButtonName). A line replaces every key (or button)
    // of its action; a key named by a later line leaves its earlier action. '#' starts a comment
    // line; a bad line is logged with its number and skipped; a missing file keeps the defaults.
    static KeyBindings load(const std::string& configFolder);
    static void applyText(const std::string& text, const std::string& where, KeyBindings& into);
    // The same, and lines of the right-hand person's set ("rightTap = enter", "rightPadGuard = x")
    // into `right`; with `right` null those lines are skipped without a word.
    static void applyText(const std::string& text, const std::string& where, KeyBindings& into,
                          KeyBindings* right);
    // The right-hand person's set in versus on one keyboard: Enter = tap, the arrows = flicks, right
    // Shift = Guard, Backspace = Switch, right Ctrl held = the flicks charged; the controller's
    // buttons as in the usual set.
    static KeyBindings rightDefaults();
    // controls.conf's text and path in the folder, when there is one.
    static std::optional<std::pair<std::string, std::string>> readFile(const std::string& configFolder);

    std::optional<FightKeyAction> actionFor(eng::KeyCode key) const;
    std::optional<FightKeyAction> actionFor(eng::PadButton button) const;
    // The keys (buttons) of one action, in key order, as "j" or "w, up": for the list of controls.
    std::string keysOf(FightKeyAction action) const;
    std::string buttonsOf(FightKeyAction action) const;
    // The action's name in controls.conf ("flickRight").
    static const char* actionName(FightKeyAction action);

    std::map<eng::KeyCode, FightKeyAction> keys;
    std::map<eng::PadButton, FightKeyAction> buttons;
};

// Versus on one machine: two people, one keyboard split in two sets, and a controller each. The
// left set is the usual one less every key the right set takes. The first controller plays the
// right-hand fighter with the right set's buttons, a second one the left-hand fighter with the
// left set's.
struct VersusBindings {
    KeyBindings left;
    KeyBindings right;

    static VersusBindings defaults();
    // controls.conf's lines in the folder: the usual actions for the left set, "right..." ones
    // for the right set.
    static VersusBindings load(const std::string& configFolder);

  private:
    void settle();
};
