// A single-line text-entry box: nine-slice background, placeholder, font and colours, a limit in
// characters (not bytes), keyboard input through SDL text input (IME composition included),
// Backspace, Return ends the input, a click focuses it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "eng/Node.h"

namespace eng {

class Label;
class NineSlice;

class EditBox : public Node {
public:
    EditBox(const Size& size, const std::string& backgroundAsset);
    static std::shared_ptr<EditBox> create(const Size& size, const std::string& backgroundAsset) {
        return make<EditBox>(size, backgroundAsset);
    }

    void setText(const std::string& utf8);  // cut to the maximum length
    const std::string& getText() const { return text_; }
    void setPlaceholder(const std::string& utf8);
    void setFont(const std::string& fontAsset, float size);
    void setPlaceholderFont(const std::string& fontAsset, float size);
    void setFontColor(const Color4B& c);
    void setPlaceholderFontColor(const Color4B& c);
    void setMaxLength(int characters);  // counted in Unicode code points
    int getMaxLength() const { return maxLength_; }
    enum class ReturnType { Done };
    void setReturnType(ReturnType) {}
    enum class InputMode { SingleLine };
    void setInputMode(InputMode) {}

    // Focus: a touch on the box focuses it (and starts SDL text input); Return or a touch elsewhere ends it.
    void focus();
    void unfocus();
    bool isFocused() const { return focused_; }

    // Input the host forwards while the box has focus (tests call them directly). insertText refuses
    // what would pass the maximum length; composition text is shown but not part of getText().
    void insertText(const std::string& utf8);
    void setComposition(const std::string& utf8);
    void deleteBackward();
    void returnPressed();
    std::function<void(EditBox&)> onEditingDidEnd;

    void onEnter() override;
    void onExit() override;

private:
    void refresh();
    std::string text_;
    std::string composition_;
    std::string placeholder_;
    int maxLength_ = 16;
    bool focused_ = false;
    std::shared_ptr<NineSlice> background_;
    std::shared_ptr<Label> label_;
    std::string font_ = "";
    float fontSize_ = 20;
    Color4B fontColor_{255, 255, 255, 255};
    Color4B placeholderColor_{255, 255, 255, 128};
};

}  // namespace eng
