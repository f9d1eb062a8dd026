// The options board: its layout, its buttons and the settings they change.
#include "OptionsBoard.h"

#include <algorithm>
#include <filesystem>

#include "BoardBuilder.h"
#include "FrontendStyle.h"
#include "GameManager.h"
#include "KeyBindings.h"
#include "eng/Device.h"
#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/Settings.h"

namespace frontend {

namespace {

// Before the scenes' touch listeners (100): the open board takes every touch.
constexpr int kTouchPriority = 50;
constexpr eng::Color4B kPlate{18, 18, 20, 255};

GameManager& gm() {
    return *GameManager::getInstance();
}

// percentText("Music", 40) gives "Music  40%".
std::string percentText(const char* what, int percent) {
    return std::string(what) + "  " + std::to_string(percent) + "%";
}

std::string onOff(const char* what, bool on) {
    return std::string(what) + (on ? ": On" : ": Off");
}

// Gives null for a null board or a missing child, which lets refresh run with no board up.
eng::Label* labelOf(eng::Node* board, int tag) {
    eng::Node* n = board ? board->getChildByTag(tag) : nullptr;
    if (n == nullptr) return nullptr;
    // A button's text is its child 1; a plain line is the label itself.
    if (auto* inner = n->getChildByTag<eng::Label>(1)) return inner;
    return dynamic_cast<eng::Label*>(n);
}

struct ControlLine {
    const char* name;
    FightKeyAction action;
};
// The order here is the row order on the board; all three columns walk this table, which keeps a
// name beside its keys and buttons.
constexpr ControlLine kControlLines[] = {
    {"Tap", FightKeyAction::Tap},
    {"Charged tap", FightKeyAction::ChargedTap},
    {"Right flick", FightKeyAction::FlickRight},
    {"Left flick", FightKeyAction::FlickLeft},
    {"Up flick", FightKeyAction::FlickUp},
    {"Down flick", FightKeyAction::FlickDown},
    {"Charge (+ flick)", FightKeyAction::Charge},
    {"Guard", FightKeyAction::Guard},
    {"Switch", FightKeyAction::Switch},
    {"Pause", FightKeyAction::Pause},
};

}  // namespace

// The touch listener's handler holds `this`, so it must be out of the dispatcher before the object
// goes.
OptionsBoard::~OptionsBoard() {
    close();
}

// Each column has the same number of lines: a heading, one per table row, then two fixed ones.
// Column 0 holds names, 1 keys and 2 buttons. The file is read anew on each call, so an edited
// controls.conf shows at the next opening.
std::string OptionsBoard::controlsText(const std::string& configFolder, int column) {
    const KeyBindings bindings = KeyBindings::load(configFolder);
    std::string text = column == 0 ? "Controls" : column == 1 ? "Keys" : "Gamepad";
    for (const ControlLine& line : kControlLines) {
        std::string cell = column == 0   ? line.name
                           : column == 1 ? bindings.keysOf(line.action)
                                         : bindings.buttonsOf(line.action);
        // An unbound action still needs its line, or the rows below would slip up against the
        // other columns. By default Charge has no key and shows "-".
        text += "\n" + (cell.empty() ? std::string("-") : cell);
    }
    // Back and menu keys are written out here because they are not among the bindings.
    text += column == 0 ? "\nBack" : column == 1 ? "\nescape" : "\nback";
    text += column == 0 ? "\nMenus" : column == 1 ? "\narrows, enter" : "\nd-pad, a, b";
    return text;
}

// The pointer is borrowed: the scene graph owns the plate, and this gives null once the plate is
// gone.
eng::Node* OptionsBoard::board() const {
    return board_.lock().get();
}

bool OptionsBoard::isOpen() const {
    const eng::Node* b = board();
    return b != nullptr && b->isVisibleInTree();
}

void OptionsBoard::open(eng::Node* parent) {
    // Opening twice replaces the board instead of stacking a second plate and listener.
    close();
    const eng::Size size = eng::Director::getInstance().getVisibleSize();
    const int W = static_cast<int>(size.width), H = static_cast<int>(size.height);
    auto plate = eng::LayerColor::create(kPlate, size.width, size.height);
    eng::Node* b = plate.get();
    parent->addChild(plate, kBoardTag, kBoardTag);
    // board_ does not keep the plate alive; if the parent is destroyed, the board simply counts as
    // closed.
    board_ = plate;

    auto title = eng::Label::createWithTTF("Options", kFont, 32);
    title->setTextColor({kAmber.r, kAmber.g, kAmber.b, 255});
    placeByUpperLeft(*title, 20, static_cast<float>(H - 10));
    b->addChild(title, 1, 1);

    // Adds an empty label; refresh finds it by its tag and writes the value.
    const auto line = [&](int tag, float y) {
        auto label = eng::Label::createWithTTF("", kFont, 20);
        label->setTextColor({kAmber.r, kAmber.g, kAmber.b, 255});
        label->setAnchorPoint({0.0f, 0.5f});
        label->setPosition(20, y);
        b->addChild(label, tag, tag);
    };
    const auto button = [&](int tag, const std::string& text, int x, int y, int w) {
        BoardBuilder::createMessageBoard(b, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont, 20, text,
                                         tag, tag, 255, x, y, w, 44);
    };
    // A value line sits at its buttons' y plus half their height: 340 + 44 / 2 = 362, and 280 + 22
    // = 302. Move them together.
    line(kMusicValueTag, 362);
    button(kMusicDown, "-", 220, 340, 60);
    button(kMusicUp, "+", 290, 340, 60);
    line(kEffectsValueTag, 302);
    button(kEffectsDown, "-", 220, 280, 60);
    button(kEffectsUp, "+", 290, 280, 60);
    button(kFlashes, "", 20, 210, 330);
    button(kFullscreen, "", 20, 150, 330);
    button(kBack, "Back", W - 184, 4, 180);

    // controls.conf is looked for in the folder that holds the settings file.
    const std::string folder = std::filesystem::path(eng::settings().filePath()).parent_path().string();
    const int columns[3] = {380, 520, 615};
    for (int c = 0; c < 3; ++c) {
        auto list = eng::Label::createWithTTF(controlsText(folder, c), kFont, 13);
        list->setTextColor({kAmber.r, kAmber.g, kAmber.b, 255});
        list->setAlignment(eng::TextAlign::Left);
        // Anchored at the upper-left corner, so the three columns start level and their lines
        // match up going down.
        list->setAnchorPoint({0.0f, 1.0f});
        list->setPosition(static_cast<float>(columns[c]), static_cast<float>(H - 60));
        b->addChild(list, kControlsTag + c, kControlsTag + c);
    }
    // Fills the texts left empty above, so it must follow the adding of the children.
    refresh();

    touch_ = eng::TouchListener::create();
    touch_->setSwallowTouches(true);
    touch_->onTouchBegan = [this](const eng::Touch& t) { return onTouch(t.location); };
    touch_->onTouchMoved = [](const eng::Touch&) {};
    touch_->onTouchEnded = [](const eng::Touch&) {};
    touch_->onTouchCancelled = [](const eng::Touch&) {};
    eng::Director::getInstance().getEventDispatcher().addListenerWithFixedPriority(touch_, kTouchPriority);
}

// Can be called with nothing open. The listener goes even when the plate has already been
// destroyed with its parent.
void OptionsBoard::close() {
    if (touch_) eng::Director::getInstance().getEventDispatcher().removeListener(touch_.get());
    touch_.reset();
    if (auto b = board_.lock()) b->removeFromParent();
    board_.reset();
}

std::vector<eng::Node*> OptionsBoard::focusItems() const {
    eng::Node* b = board();
    if (!isOpen()) return {};
    std::vector<eng::Node*> items;
    // The order is the reading order for a menu focus, with the first as its starting place. Keep
    // the list in step with the one in onTouch.
    for (const int tag : {kMusicDown, kMusicUp, kEffectsDown, kEffectsUp, kFlashes, kFullscreen, kBack})
        items.push_back(b->getChildByTag(tag));
    return items;
}

void OptionsBoard::refresh() {
    eng::Node* b = board();
    GameManager& g = gm();
    if (auto* l = labelOf(b, kMusicValueTag)) l->setString(percentText("Music", g.musicVolume()));
    if (auto* l = labelOf(b, kEffectsValueTag)) l->setString(percentText("Effects", g.effectsVolume()));
    if (auto* l = labelOf(b, kFlashes)) l->setString(onOff("Reduce flashes", g.reduceFlashes()));
    // The fullscreen state is asked of the engine, while the other values come from GameManager.
    if (auto* l = labelOf(b, kFullscreen)) l->setString(onOff("Fullscreen", eng::isFullscreen()));
}

// Every touch is the board's while it is open; one that hits a button presses it.
bool OptionsBoard::onTouch(const eng::Vec2& location) {
    // With the board closed or hidden the touch is declined, which leaves it to other listeners.
    if (!isOpen()) return false;
    eng::Node* b = board();
    int hit = 0;
    for (const int tag : {kMusicDown, kMusicUp, kEffectsDown, kEffectsUp, kFlashes, kFullscreen, kBack}) {
        // Zero stands for no hit, so no button may have the tag 0.
        if (hits(b->getChildByTag(tag), location)) hit = tag;
    }
    GameManager& g = gm();
    // Keeps a volume within 0 to 100: 95 raised by 10 gives 100, not 105.
    const auto step = [](int percent, int by) { return std::clamp(percent + by, 0, 100); };
    switch (hit) {
        case kMusicDown:
            g.setMusicVolume(step(g.musicVolume(), -kVolumeStep));
            break;
        case kMusicUp:
            g.setMusicVolume(step(g.musicVolume(), kVolumeStep));
            break;
        case kEffectsDown:
            g.setEffectsVolume(step(g.effectsVolume(), -kVolumeStep));
            break;
        case kEffectsUp:
            g.setEffectsVolume(step(g.effectsVolume(), kVolumeStep));
            break;
        case kFlashes:
            g.setReduceFlashes(!g.reduceFlashes());
            break;
        case kFullscreen:
            eng::setFullscreen(!eng::isFullscreen());
            break;
        case kBack:
            close();
            // Returns here because the board has just been removed and has no labels left to
            // refresh.
            return true;
        default:
            // A touch beside the buttons changes nothing but is still taken, so it does not reach
            // the scene behind.
            return true;
    }
    refresh();
    return true;
}

}  // namespace frontend
