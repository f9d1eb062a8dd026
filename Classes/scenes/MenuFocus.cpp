// The focus of mouse-free menus: moving it by direction, drawing its frame, and pressing through a
// touch at the focused item's centre.
#include "MenuFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "eng/Director.h"

namespace frontend {

namespace {

// Thickness of the frame's bars and also the distance they reach beyond the item.
constexpr float kLine = 3.0f;
constexpr eng::Color4B kFocusColour{0, 224, 255, 255};

eng::EventDispatcher& dispatcher() {
    return eng::Director::getInstance().getEventDispatcher();
}

// The node's box in the running scene's coordinates.
eng::Rect worldBox(const eng::Node& node) {
    const eng::Rect b = node.getBoundingBox();
    const eng::Node* parent = node.getParent();
    if (parent == nullptr) return b;
    const eng::Vec2 a = parent->convertToWorldSpace(b.origin);
    const eng::Vec2 c = parent->convertToWorldSpace({b.maxX(), b.maxY()});
    return {std::min(a.x, c.x), std::min(a.y, c.y), std::abs(c.x - a.x), std::abs(c.y - a.y)};
}

eng::Vec2 centre(const eng::Rect& r) {
    return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

}  // namespace

// Four bars around the focused item, in its parent's coordinates; it follows the item each frame
// and hides when no item is focused.
class FocusFrame : public eng::Node {
  public:
    // The bars start as 1 by 1 layers that place() stretches later. bars_ holds plain pointers, as
    // the bars live on as children of this node.
    FocusFrame() {
        for (auto& bar : bars_) {
            auto layer = eng::LayerColor::create(kFocusColour, 1, 1);
            bar = layer.get();
            addChild(layer);
        }
        setVisible(false);
    }
    // Puts the bars just outside r. For an item at (100, 50) sized 60 by 44 the outer box starts
    // at (97, 47) and is 66 by 50, so the top bar sits at y = 47 + 50 - 3 = 94, the item's upper
    // edge.
    void place(const eng::Rect& r) {
        const float x = r.minX() - kLine, y = r.minY() - kLine;
        const float w = r.size.width + 2 * kLine, h = r.size.height + 2 * kLine;
        // Bottom, top, left, right; y grows upwards.
        const eng::Rect edges[4] = {
            {x, y, w, kLine}, {x, y + h - kLine, w, kLine}, {x, y, kLine, h}, {x + w - kLine, y, kLine, h}};
        for (int i = 0; i < 4; ++i) {
            bars_[i]->setPosition(edges[i].origin.x, edges[i].origin.y);
            bars_[i]->setContentSize(edges[i].size);
        }
    }
    void update(float /*dt*/) override {
        if (follow) follow();
    }
    // Set by MenuFocus::add and cleared by remove. It captures the MenuFocus, so it must not stay
    // set after that object is gone.
    std::function<void()> follow;

  private:
    eng::LayerColor* bars_[4] = {};
};

// The listeners and the frame's callback hold `this`, so they have to be detached before the
// object dies.
MenuFocus::~MenuFocus() {
    remove();
}

// Starts with remove(), so a second call replaces the listeners and the frame instead of doubling
// them. The focus starts unset, and current() puts it on the first item.
void MenuFocus::add(eng::Node* owner, Setup setup) {
    remove();
    setup_ = std::move(setup);
    focus_ = nullptr;
    shown_ = false;
    key_ = eng::KeyListener::create();
    key_->onKeyPressed = [this](eng::KeyCode key) { onKey(key); };
    pad_ = eng::PadListener::create();
    pad_->onButtonPressed = [this](eng::PadButton button) { onPad(button); };
    dispatcher().addListenerWithSceneGraphPriority(key_, owner);
    dispatcher().addListenerWithSceneGraphPriority(pad_, owner);
    eng::Node* parent = setup_.frameParent != nullptr ? setup_.frameParent : owner;
    auto frame = eng::make<FocusFrame>();
    frame->follow = [this] { refreshFrame(); };
    parent->addChild(frame, kFrameZ);
    frame->scheduleUpdate();
    // Held weakly: the node tree owns the frame, which may vanish with its parent before remove()
    // runs.
    frame_ = frame;
}

// May be called repeatedly or before add(), as each part is tested first. The frame stays under
// its parent, hidden and with no callback.
void MenuFocus::remove() {
    if (key_) dispatcher().removeListener(key_.get());
    if (pad_) dispatcher().removeListener(pad_.get());
    key_.reset();
    pad_.reset();
    if (auto frame = frame_.lock()) {
        frame->follow = nullptr;
        frame->setVisible(false);
    }
    frame_.reset();
}

// Returns the pointer from a fresh list once it matches focus_, so an item no longer offered gives
// nullptr.
eng::Node* MenuFocus::focused() const {
    if (!shown_ || !setup_.items) return nullptr;
    for (eng::Node* item : setup_.items()) {
        if (item == focus_) return item;
    }
    return nullptr;
}

// Asks for the items afresh and repairs the focus. When the result is not empty, focus_ is one of
// its entries; move, press and refreshFrame rely on this before they use it.
std::vector<eng::Node*> MenuFocus::current() {
    std::vector<eng::Node*> items = setup_.items ? setup_.items() : std::vector<eng::Node*>{};
    // Null and hidden nodes are dropped, so callers can use each entry unchecked and the focus
    // leaves an item that gets hidden.
    std::erase_if(items, [](const eng::Node* n) { return n == nullptr || !n->isVisibleInTree(); });
    if (items.empty()) {
        focus_ = nullptr;
    } else if (std::find(items.begin(), items.end(), focus_) == items.end()) {
        focus_ = items.front();
    }
    return items;
}

void MenuFocus::refreshFrame() {
    auto frame = frame_.lock();
    if (!frame) return;
    // Called even while the frame is hidden, because it updates the focus_ tested next.
    const std::vector<eng::Node*> items = current();
    if (!shown_ || focus_ == nullptr) {
        frame->setVisible(false);
        return;
    }
    const eng::Node* item = *std::find(items.begin(), items.end(), focus_);
    // The item and the frame may have different parents, so the box goes through world
    // coordinates. Taking the smaller corner and absolute sizes keeps it valid if a parent is
    // mirrored.
    const eng::Rect box = worldBox(*item);
    const eng::Node* parent = frame->getParent();
    const eng::Vec2 a = parent->convertToNodeSpace(box.origin);
    const eng::Vec2 c = parent->convertToNodeSpace({box.maxX(), box.maxY()});
    frame->place({std::min(a.x, c.x), std::min(a.y, c.y), std::abs(c.x - a.x), std::abs(c.y - a.y)});
    frame->setVisible(true);
}

void MenuFocus::onKey(eng::KeyCode key) {
    // While text is typed the keys are the text field's.
    if (dispatcher().textInputSink() != nullptr) return;
    switch (key) {
        case eng::KeyCode::Left:
            move(-1, 0);
            break;
        case eng::KeyCode::Right:
            move(1, 0);
            break;
        case eng::KeyCode::Up:
            move(0, 1);
            break;
        case eng::KeyCode::Down:
            move(0, -1);
            break;
        case eng::KeyCode::Enter:
        case eng::KeyCode::Space:
            press();
            break;
        default:
            break;
    }
}

// Unlike onKey, this does not look for text input, so the controller still moves the focus while
// text is typed.
void MenuFocus::onPad(eng::PadButton button) {
    switch (button) {
        case eng::PadButton::DpadLeft:
        case eng::PadButton::StickLeft:
            move(-1, 0);
            break;
        case eng::PadButton::DpadRight:
        case eng::PadButton::StickRight:
            move(1, 0);
            break;
        case eng::PadButton::DpadUp:
        case eng::PadButton::StickUp:
            move(0, 1);
            break;
        case eng::PadButton::DpadDown:
        case eng::PadButton::StickDown:
            move(0, -1);
            break;
        case eng::PadButton::A:
            press();
            break;
        case eng::PadButton::B:
            // B is a blow in a fight: it is the back key only where a menu is offered.
            if (!current().empty()) back();
            break;
        // Back needs no offered item, unlike B, so it also works where the scene offers no menu.
        case eng::PadButton::Back:
            back();
            break;
        default:
            break;
    }
}

// The nearest item whose centre lies in the direction, distance along it counting less than
// distance across it; nothing that way: the scroll area scrolls (Up, Down), else the focus stays.
void MenuFocus::move(float dx, float dy) {
    const std::vector<eng::Node*> items = current();
    if (items.empty()) return;
    // The first direction key only reveals the frame on the current item; the next one moves it.
    if (!shown_) {
        shown_ = true;
        refreshFrame();
        return;
    }
    const eng::Vec2 from = centre(worldBox(*focus_));
    const eng::Node* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const eng::Node* item : items) {
        if (item == focus_) continue;
        const eng::Vec2 to = centre(worldBox(*item));
        // (dx, dy) is one unit along one axis, so `along` is the signed distance that way and
        // `across` the sideways distance. Going right from (100, 100), an item at (200, 100)
        // scores 100, while one at (150, 150) scores 50 + 2 * 50 = 150 and loses although it is
        // closer.
        const float along = (to.x - from.x) * dx + (to.y - from.y) * dy;
        const float across = std::abs((to.x - from.x) * dy - (to.y - from.y) * dx);
        // Leaves out items behind or level with the focus, such as those in the same row when
        // going up.
        if (along < 1.0f) continue;
        const float score = along + 2.0f * across;
        // On equal scores the item offered earlier wins.
        if (score < bestScore) {
            bestScore = score;
            best = item;
        }
    }
    if (best != nullptr) {
        focus_ = best;
    } else if (dy != 0 && setup_.scrollArea) {
        if (const eng::Node* area = setup_.scrollArea(); area != nullptr && area->isVisibleInTree())
            dispatcher().scroll(centre(worldBox(*area)), dy > 0 ? kScrollStep : -kScrollStep);
    }
    refreshFrame();
}

// Unlike move, this acts at once even if the frame was hidden: the first Enter presses the focused
// item. With no items it does nothing.
void MenuFocus::press() {
    const std::vector<eng::Node*> items = current();
    if (items.empty()) return;
    shown_ = true;
    // The frame moves first: the press may close the board or leave the scene.
    refreshFrame();
    // The point is taken before the touch, and after touchDown only it, a constant and the
    // dispatcher are used, as the handler may have destroyed this object.
    const eng::Vec2 at = centre(worldBox(*focus_));
    dispatcher().touchDown(kPressTouchId, at);
    dispatcher().touchUp(kPressTouchId, at);
}

// Sends the same key events as a real back key. onKey ignores Back, so this does not loop.
void MenuFocus::back() {
    dispatcher().keyDown(eng::KeyCode::Back);
    dispatcher().keyUp(eng::KeyCode::Back);
}

}  // namespace frontend
