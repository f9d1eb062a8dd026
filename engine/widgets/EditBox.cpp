// Placeholder text-entry box until the drawn widget lands: keeps the text and its limit.
#include "eng/EditBox.h"

namespace eng {
namespace {
// Number of UTF-8 code points.
int codePoints(const std::string& s) {
    int n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}
}  // namespace

EditBox::EditBox(const Size& size, const std::string&) {
    setAnchorDefault({0.5f, 0.5f});
    setContentSize(size);
}

void EditBox::setText(const std::string& utf8) {
    text_.clear();
    insertText(utf8);
}
void EditBox::setPlaceholder(const std::string& utf8) { placeholder_ = utf8; }
void EditBox::setFont(const std::string& fontAsset, float size) {
    font_ = fontAsset;
    fontSize_ = size;
}
void EditBox::setPlaceholderFont(const std::string&, float) {}
void EditBox::setFontColor(const Color4B& c) { fontColor_ = c; }
void EditBox::setPlaceholderFontColor(const Color4B& c) { placeholderColor_ = c; }
void EditBox::setMaxLength(int characters) { maxLength_ = characters; }
void EditBox::focus() { focused_ = true; }
void EditBox::unfocus() { focused_ = false; }
void EditBox::insertText(const std::string& utf8) {
    if (codePoints(text_) + codePoints(utf8) > maxLength_) return;
    text_ += utf8;
}
void EditBox::setComposition(const std::string& utf8) { composition_ = utf8; }
void EditBox::deleteBackward() {
    while (!text_.empty()) {
        const unsigned char last = static_cast<unsigned char>(text_.back());
        text_.pop_back();
        if ((last & 0xC0) != 0x80) break;
    }
}
void EditBox::returnPressed() {
    unfocus();
    if (onEditingDidEnd) onEditingDidEnd(*this);
}
void EditBox::refresh() {}
void EditBox::onEnter() { Node::onEnter(); }
void EditBox::onExit() { Node::onExit(); }

}  // namespace eng
