// The single-line text-entry box: background frame, text or placeholder, a blinking caret while
// focused, input limited to a number of Unicode characters, focus by touch.
#include "eng/EditBox.h"

#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/Sprite.h"

namespace eng {
namespace {

constexpr float kPadding = 8.0f;       // between the frame's edge and the text
constexpr float kFrameBorder = 10.0f;  // corners of the background picture that keep their size
constexpr float kCaretWidth = 2.0f;
constexpr int kCaretHalfPeriod = 30;  // ticks shown, then ticks hidden
const char* const kFallbackFont = "Arial";

bool isContinuation(unsigned char ch) {
    return (ch & 0xC0) == 0x80;
}

int codePoints(const std::string& s) {
    int n = 0;
    for (unsigned char ch : s) n += !isContinuation(ch);
    return n;
}

// The text without control characters (a single line holds no newlines or tabs), cut after
// `limit` code points.
std::string filtered(const std::string& utf8, int limit) {
    std::string out;
    int count = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = 1;
        while (i + len < utf8.size() && isContinuation(static_cast<unsigned char>(utf8[i + len]))) ++len;
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const bool control = lead < 0x20 || lead == 0x7F;
        if (!control && !isContinuation(lead)) {
            if (count == limit) break;
            out.append(utf8, i, len);
            ++count;
        }
        i += len;
    }
    return out;
}

// The game's display fonts cover Latin letters only; a nickname in another script (Japanese,
// Cyrillic...) is drawn with the system font that covers it instead of as empty boxes.
const char* const kWideFont = "Meiryo";

bool needsWideFont(const std::string& utf8) {
    for (const char ch : utf8) {
        // Lead bytes from 0xCC start code points at U+0300, past the Latin letters and their accents.
        const unsigned char lead = static_cast<unsigned char>(ch);
        if (lead >= 0xCC && !isContinuation(lead)) return true;
    }
    return false;
}

struct FontChoice {
    std::string name;
    bool system = false;
    bool operator==(const FontChoice&) const = default;
};

FontChoice chooseFont(const std::string& text, const std::string& font) {
    if (needsWideFont(text)) return {kWideFont, true};
    if (font.empty()) return {kFallbackFont, true};
    return {font, false};
}

std::shared_ptr<Label> makeLabel(const std::string& text, const FontChoice& font, float size) {
    return font.system ? Label::createWithSystemFont(text, font.name, size)
                       : Label::createWithTTF(text, font.name, size);
}

}  // namespace

EditBox::EditBox(const Size& size, const std::string& backgroundAsset) {
    setAnchorDefault({0.5f, 0.5f});
    background_ = NineSlice::createWhole(backgroundAsset, kFrameBorder);
    background_->setAnchorPoint({0, 0});
    addChild(background_, 0);
    caret_ = Sprite::create();
    caret_->setAnchorPoint({0, 0.5f});
    caret_->setVisible(false);
    addChild(caret_, 2);
    EditBox::setContentSize(size);
}

EditBox::~EditBox() {
    if (focused_) {
        auto& dispatcher = Director::getInstance().getEventDispatcher();
        if (dispatcher.textInputSink() == this) dispatcher.setTextInputSink(nullptr);
    }
}

void EditBox::setContentSize(const Size& s) {
    Node::setContentSize(s);
    if (background_) background_->setContentSize(s);
    refresh();
}

void EditBox::setText(const std::string& utf8) {
    text_ = filtered(utf8, maxLength_);
    refresh();
}

void EditBox::setPlaceholder(const std::string& utf8) {
    placeholder_ = utf8;
    refresh();
}

void EditBox::setFont(const std::string& fontAsset, float size) {
    font_ = fontAsset;
    fontSize_ = size;
    // The placeholder follows the text's font until it is given its own.
    if (placeholderFont_.empty()) {
        placeholderFont_ = fontAsset;
        placeholderFontSize_ = size;
    }
    refresh();
}

void EditBox::setPlaceholderFont(const std::string& fontAsset, float size) {
    placeholderFont_ = fontAsset;
    placeholderFontSize_ = size;
    refresh();
}

void EditBox::setFontColor(const Color4B& c) {
    fontColor_ = c;
    refresh();
}

void EditBox::setPlaceholderFontColor(const Color4B& c) {
    placeholderColor_ = c;
    refresh();
}

void EditBox::setMaxLength(int characters) {
    maxLength_ = characters < 0 ? 0 : characters;
    text_ = filtered(text_, maxLength_);
    refresh();
}

void EditBox::focus() {
    if (!focused_) {
        focused_ = true;
        caretTicks_ = 0;
    }
    Director::getInstance().getEventDispatcher().setTextInputSink(this);
    refresh();
}

void EditBox::unfocus() {
    if (!focused_) return;
    focused_ = false;
    composition_.clear();
    auto& dispatcher = Director::getInstance().getEventDispatcher();
    if (dispatcher.textInputSink() == this) dispatcher.setTextInputSink(nullptr);
    refresh();
    if (onEditingDidEnd) onEditingDidEnd(*this);
}

void EditBox::insertText(const std::string& utf8) {
    composition_.clear();
    text_ += filtered(utf8, maxLength_ - codePoints(text_));
    caretTicks_ = 0;
    refresh();
}

void EditBox::setComposition(const std::string& utf8) {
    composition_ = filtered(utf8, 64);
    caretTicks_ = 0;
    refresh();
}

void EditBox::deleteBackward() {
    // While the input method composes, Backspace edits the composition, which the input method
    // reports itself.
    if (!composition_.empty()) return;
    while (!text_.empty()) {
        const unsigned char last = static_cast<unsigned char>(text_.back());
        text_.pop_back();
        if (!isContinuation(last)) break;
    }
    caretTicks_ = 0;
    refresh();
}

void EditBox::returnPressed() {
    unfocus();
}

const std::string& EditBox::displayedText() const {
    static const std::string empty;
    if (label_ == nullptr) return empty;
    return label_->getString();
}

bool EditBox::isShowingPlaceholder() const {
    return text_.empty() && composition_.empty();
}

bool EditBox::isCaretShown() const {
    return caret_ && caret_->isVisible();
}

bool EditBox::onTouchBegan(const Touch& touch) {
    const Vec2 p = convertToNodeSpace(touch.location);
    const Size& s = getContentSize();
    if (Rect(0, 0, s.width, s.height).containsPoint(p)) {
        focus();
        return true;
    }
    unfocus();
    return false;
}

void EditBox::onEnter() {
    Node::onEnter();
    if (!touchListener_) {
        touchListener_ = TouchListener::create();
        touchListener_->setSwallowTouches(true);
        // The listener belongs to this node: it is removed in onExit (and by the node's cleanup),
        // so `this` is alive whenever it is called.
        touchListener_->onTouchBegan = [this](const Touch& t) { return onTouchBegan(t); };
        touchListener_->onTouchMoved = [](const Touch&) {};
        touchListener_->onTouchEnded = [](const Touch&) {};
        touchListener_->onTouchCancelled = [](const Touch&) {};
        Director::getInstance().getEventDispatcher().addListenerWithSceneGraphPriority(touchListener_, this);
    }
    scheduleUpdate();
}

void EditBox::onExit() {
    unfocus();
    if (touchListener_) {
        Director::getInstance().getEventDispatcher().removeListener(touchListener_.get());
        touchListener_.reset();
    }
    unscheduleUpdate();
    Node::onExit();
}

void EditBox::update(float /*dt*/) {
    if (!focused_) return;
    caretTicks_ = (caretTicks_ + 1) % (2 * kCaretHalfPeriod);
    caret_->setVisible(caretTicks_ < kCaretHalfPeriod);
}

void EditBox::refresh() {
    const Size& s = getContentSize();
    const bool placeholder = isShowingPlaceholder();
    const std::string shown = placeholder ? placeholder_ : text_ + composition_;
    const std::string& font = placeholder ? placeholderFont_ : font_;
    const float size = placeholder ? placeholderFontSize_ : fontSize_;

    const FontChoice choice = chooseFont(shown, font);
    const bool sameFont = label_ && FontChoice{label_->getFont(), label_->isSystemFont()} == choice &&
                          label_->getFontSize() == size;
    if (!sameFont) {
        if (label_) removeChild(label_.get());
        label_ = makeLabel(shown, choice, size);
        label_->setAnchorPoint({0, 0.5f});
        label_->setAlignment(TextAlign::Left);
        addChild(label_, 1);
    } else {
        label_->setString(shown);
    }
    label_->setTextColor(placeholder ? placeholderColor_ : fontColor_);
    label_->setPosition(kPadding, s.height / 2);
    // Text wider than the box is narrowed to fit rather than spilling over the frame.
    const float room = s.width - 2 * kPadding;
    const float width = label_->getContentSize().width;
    label_->setScale(width > room && width > 0 ? room / width : 1.0f);

    const float caretX = kPadding + (placeholder ? 0.0f : width * label_->getScaleX());
    caret_->setTextureRect({0, 0, kCaretWidth, size});
    caret_->setColor({fontColor_.r, fontColor_.g, fontColor_.b});
    caret_->setPosition(caretX, s.height / 2);
    caret_->setVisible(focused_ && caretTicks_ < kCaretHalfPeriod);
}

}  // namespace eng
