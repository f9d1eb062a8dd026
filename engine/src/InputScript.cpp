// Files of timed input for headless runs: parsing, and delivery of one event to the engine.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Host.h"
#include "eng/Log.h"

namespace eng {
namespace {

// A key's name in an input file: the engine's key names, and "return" for Enter.
KeyCode scriptKey(const std::string& name) {
    // Names arrive here already in lower case, so "Return" in a file matches too.
    return name == "return" ? KeyCode::Enter : keyByName(name);
}

std::string lowered(std::string s) {
    // Taking the character as unsigned char matters: tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Builds the button names for an error message by walking the enum from A to StickDown, so the
// list follows the enum. This relies on the enumerators having consecutive values, with those two
// as the ends.
std::string padButtonList() {
    std::string out;
    for (int b = static_cast<int>(PadButton::A); b <= static_cast<int>(PadButton::StickDown); ++b) {
        if (!out.empty()) out += ", ";
        out += padButtonName(static_cast<PadButton>(b));
    }
    return out;
}

// Reads the next word as a finite float. On failure the stream stays in its failed state, so a
// caller gives up on the line instead of reading on.
bool readNumber(std::istringstream& in, float& out) {
    in >> out;
    return !in.fail() && std::isfinite(out);
}

// True when only blanks are left of the line's arguments; else names the first extra word.
bool nothingMore(std::istringstream& args, const std::string& kind, std::string& why) {
    // Needs a stream that is not in a failed state. After a failed read this extraction would fail
    // as well, and a leftover word would pass as "nothing more".
    std::string extra;
    if (!(args >> extra)) return true;
    why = "\"" + kind + "\" takes no more than its values; \"" + extra + "\" is left over";
    return false;
}

// The optional controller number at the end of a controller's line, 1 to 4 (1 when left out).
bool readController(std::istringstream& args, const std::string& kind, ScriptedEvent& ev, std::string& why) {
    // A failed read means the number was left out or another word stands there. Clearing the state
    // lets nothingMore look at what remains, so the x in "pad a x" is still reported.
    int number = 0;
    if (!(args >> number)) {
        args.clear();
        return true;
    }
    if (number < 1 || number > 4) {
        why = "the controller of \"" + kind + "\" is 1 to 4";
        return false;
    }
    // Files count controllers from 1, events from 0: "4" is stored as 3.
    ev.controller = number - 1;
    return true;
}

// Cuts blanks, tabs and carriage returns from both ends. A line of nothing else gives an empty
// string.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    // Cannot fail here, as b has already found a character to keep. For "  ab " b is 2 and e is 3,
    // so 2 characters are copied.
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Turns one trimmed line into an event: frame number, event word, then the arguments that word
// calls for. On failure it fills why and may leave ev half written, so the caller must drop ev.
bool parseLine(const std::string& raw, int lineNo, ScriptedEvent& ev, std::string& why) {
    std::istringstream in(raw);
    // Signed on purpose: "-5" is read as a negative number and refused below, where an unsigned
    // read would wrap it to a huge frame.
    long long frame = -1;
    std::string kind;
    in >> frame >> kind;
    if (in.fail() || frame < 0) {
        why = "expected a frame number and an event, as in \"120 down 400 240\"";
        return false;
    }
    // The cast is sound only because negative frames were turned away above. The limit itself is
    // still accepted.
    if (static_cast<unsigned long long>(frame) > kMaxFrameNumber) {
        why = "frame " + std::to_string(frame) + " is past the last frame an input file may name (" +
              std::to_string(kMaxFrameNumber) + ")";
        return false;
    }
    ev.frame = static_cast<std::uint64_t>(frame);
    ev.line = lineNo;
    // Handled before the # cut below, so "120 text a#b" types a#b in full.
    if (kind == "text") {
        // The rest of the line after one separating space, as typed.
        const auto pos = raw.find("text");
        std::string rest = raw.substr(pos + 4);
        // Only one separator goes; with two spaces after the word, the typed text starts with a
        // space.
        if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.erase(0, 1);
        while (!rest.empty() && rest.back() == '\r') rest.pop_back();
        ev.kind = ScriptedEvent::Kind::Text;
        ev.text = rest;
        return true;
    }
    std::string rest;
    std::getline(in, rest);
    // Drops a comment at the end of the line, as in "120 up 400 240 # release". Without a # find
    // returns npos and the whole rest is kept.
    rest = rest.substr(0, rest.find('#'));
    std::istringstream args(rest);
    // The four touch events share one syntax, so "up" and "cancel" need a position as well.
    const struct {
        const char* name;
        ScriptedEvent::Kind kind;
    } touches[] = {{"down", ScriptedEvent::Kind::Down},
                   {"move", ScriptedEvent::Kind::Move},
                   {"up", ScriptedEvent::Kind::Up},
                   {"cancel", ScriptedEvent::Kind::Cancel}};
    for (const auto& t : touches) {
        if (kind != t.name) continue;
        ev.kind = t.kind;
        if (!readNumber(args, ev.at.x) || !readNumber(args, ev.at.y)) {
            why = "\"" + kind + "\" needs X and Y in design units";
            return false;
        }
        // An optional finger number, 1 to 9, for a second touch at once (two thumbs in versus);
        // without it the event is the mouse's touch.
        int finger = 0;
        // Reads digits only as far as they make an integer: "1.5" gives finger 1 and leaves ".5",
        // which nothingMore then refuses.
        if (args >> finger) {
            if (finger < 1 || finger > 9) {
                why = "the finger of \"" + kind + "\" is 1 to 9";
                return false;
            }
            ev.touchId = finger;
        } else {
            // Without this the failed read would hide a stray word from nothingMore.
            args.clear();
        }
        return nothingMore(args, kind, why);
    }
    if (kind == "scroll") {
        ev.kind = ScriptedEvent::Kind::Scroll;
        if (!readNumber(args, ev.at.x) || !readNumber(args, ev.at.y) || !readNumber(args, ev.dy)) {
            why = "\"scroll\" needs X, Y and DY";
            return false;
        }
        return nothingMore(args, kind, why);
    }
    if (kind == "key" || kind == "keydown" || kind == "keyup") {
        std::string name;
        args >> name;
        // Lowered in place, so the error below shows the name in lower case; the pad and axis
        // errors show it as written.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        ev.key = scriptKey(name);
        if (ev.key == KeyCode::Unknown) {
            why = "unknown key \"" + name +
                  "\" (back, menu, enter, backspace, left, right, up, down, space, rshift, rctrl, or a "
                  "letter a to z)";
            return false;
        }
        ev.kind = kind == "key"       ? ScriptedEvent::Kind::Key
                  : kind == "keydown" ? ScriptedEvent::Kind::KeyDown
                                      : ScriptedEvent::Kind::KeyUp;
        return nothingMore(args, kind, why);
    }
    if (kind == "pad" || kind == "padown" || kind == "padup") {
        std::string name;
        args >> name;
        ev.padButton = padButtonByName(lowered(name));
        if (ev.padButton == PadButton::Unknown) {
            why = "unknown controller button \"" + name + "\" (" + padButtonList() + ")";
            return false;
        }
        ev.kind = kind == "pad"      ? ScriptedEvent::Kind::Pad
                  : kind == "padown" ? ScriptedEvent::Kind::PadDown
                                     : ScriptedEvent::Kind::PadUp;
        // The controller number must be read first, or nothingMore would take it for a leftover
        // word. When it is out of range, its own message is the one kept.
        return readController(args, kind, ev, why) && nothingMore(args, kind, why);
    }
    if (kind == "axis") {
        std::string name;
        args >> name;
        const auto axis = padAxisByName(lowered(name));
        if (!axis) {
            why = "unknown controller axis \"" + name +
                  "\" (leftx, lefty, rightx, righty, triggerleft, triggerright)";
            return false;
        }
        ev.kind = ScriptedEvent::Kind::Axis;
        ev.padAxis = *axis;
        // Both ends are allowed: -1 and 1 pass, 1.01 is refused. One range serves every axis,
        // triggers included.
        if (!readNumber(args, ev.axisValue) || ev.axisValue < -1.0f || ev.axisValue > 1.0f) {
            why = "\"axis\" needs an axis and a value from -1 to 1";
            return false;
        }
        return readController(args, kind, ev, why) && nothingMore(args, kind, why);
    }
    why = "unknown event \"" + kind +
          "\" (down, move, up, cancel, key, keydown, keyup, text, scroll, pad, padown, padup, axis)";
    return false;
}

}  // namespace

// Parses the whole text or nothing: events gather in a local result, and out is replaced only once
// each line has parsed. The first bad line stops the work, with its number leading the error.
bool InputScript::parse(const std::string& text, InputScript& out, std::string& error) {
    InputScript result;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so the number matches the one an
        // editor shows.
        ++lineNo;
        // Trimming allows indented lines and Windows line endings. It also means that the text of
        // a text event ends at its last non-blank character.
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#') continue;
        ScriptedEvent ev;
        std::string why;
        if (!parseLine(line, lineNo, ev, why)) {
            error = std::to_string(lineNo) + ": " + why;
            return false;
        }
        result.events.push_back(std::move(ev));
    }
    // Lines may stand in any frame order. The sort has to be stable so that events of one frame
    // keep their file order: a "down" and an "up" both at frame 10 must not swap.
    std::stable_sort(result.events.begin(), result.events.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    out = std::move(result);
    return true;
}

// Reads the file, then hands its bytes to parse. On any failure out is left as it was and error
// names the path.
bool InputScript::load(const std::string& path, InputScript& out, std::string& error) {
    // Only a regular file of sensible size: a folder opens as an empty stream on Linux, and a
    // device or an endless file would never finish reading.
    const FileRead text = readBoundedFile(path, FileKind::InputScript, RefusalLog::Quiet);
    switch (text.status) {
        case FileRead::Status::Read:
            break;
        case FileRead::Status::NotRegular:
            error = "the input file " + path + " is not a regular file";
            return false;
        case FileRead::Status::TooLarge:
            error = "the input file " + path + " is larger than " +
                    std::to_string(maxFileBytes(FileKind::InputScript)) + " bytes";
            return false;
        case FileRead::Status::Missing:
        case FileRead::Status::Unreadable:
            error = "cannot read the input file " + path;
            return false;
    }
    std::string why;
    if (!parse(text.bytes, out, why)) {
        // The error from parse already starts with the line number, so the two join as path:12:
        // message.
        error = path + ":" + why;
        return false;
    }
    return true;
}

// Sends one event on at once and does not look at its frame; choosing the moment is up to the
// caller. The text sink is fetched anew for each event, so a field opened or closed by an earlier
// event counts.
void deliverScriptedEvent(const ScriptedEvent& ev) {
    EventDispatcher& d = Director::getInstance().getEventDispatcher();
    TextInputSink* sink = d.textInputSink();
    switch (ev.kind) {
        case ScriptedEvent::Kind::Down:
            d.touchDown(ev.touchId, ev.at);
            break;
        case ScriptedEvent::Kind::Move:
            d.touchMove(ev.touchId, ev.at);
            break;
        case ScriptedEvent::Kind::Up:
            d.touchUp(ev.touchId, ev.at);
            break;
        case ScriptedEvent::Kind::Cancel:
            d.touchCancel(ev.touchId, ev.at);
            break;
        case ScriptedEvent::Kind::Scroll:
            d.scroll(ev.at, ev.dy);
            break;
        case ScriptedEvent::Kind::Text:
            if (sink != nullptr) {
                sink->insertText(ev.text);
            } else {
                log(LogLevel::Info, "input line %d: text with no text field to take it", ev.line);
            }
            break;
        case ScriptedEvent::Kind::Key:
            // With a text field open, Backspace and Enter edit the field and do not reach the key
            // listeners. Other keys still do, as a press and release within the same call.
            if (sink != nullptr && ev.key == KeyCode::Backspace) {
                sink->deleteBackward();
            } else if (sink != nullptr && ev.key == KeyCode::Enter) {
                sink->returnPressed();
            } else {
                d.keyDown(ev.key);
                d.keyUp(ev.key);
            }
            break;
        // A held key goes to the listeners only while no text field takes the keyboard, as the
        // desktop host sends no letters to a fight while text is typed.
        case ScriptedEvent::Kind::KeyDown:
            if (sink == nullptr) d.keyDown(ev.key);
            break;
        case ScriptedEvent::Kind::KeyUp:
            if (sink == nullptr) d.keyUp(ev.key);
            break;
        // A controller types nothing: its buttons reach the listeners whether a text field is open
        // or not, as from the window host.
        case ScriptedEvent::Kind::Pad:
            d.padButtonDown(ev.padButton, ev.controller);
            d.padButtonUp(ev.padButton, ev.controller);
            break;
        case ScriptedEvent::Kind::PadDown:
            d.padButtonDown(ev.padButton, ev.controller);
            break;
        case ScriptedEvent::Kind::PadUp:
            d.padButtonUp(ev.padButton, ev.controller);
            break;
        case ScriptedEvent::Kind::Axis:
            d.padAxis(ev.padAxis, ev.axisValue, ev.controller);
            break;
    }
}

}  // namespace eng
