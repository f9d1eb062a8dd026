// A single-line text-entry box: nine-slice background, placeholder, font and colours, a limit in
// characters (not bytes), keyboard input through SDL text input (IME composition included),
// Backspace, Return ends the input, a click focuses it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "eng/Input.h"
#include "eng/Node.h"

namespace eng {

class Label;
class NineSlice;
class Sprite;

class EditBox : public Node, public TextInputSink {
  public:
    // The background is the whole picture `backgroundAsset` as a nine-slice frame stretched to `size`.
    EditBox(const Size& size, const std::string& backgroundAsset);
    ~EditBox() override;
    static std::shared_ptr<EditBox> create(const Size& size, const std::string& backgroundAsset) {
        return make<EditBox>(size, backgroundAsset);
    }

    void setText(const std::string& utf8);  // cut to the maximum length
    const std::string& getText() const { return text_; }
    void setPlaceholder(const std::string& utf8);
    const std::string& getPlaceholder() const { return placeholder_; }
    void setFont(const std::string& fontAsset, float size);
    void setPlaceholderFont(const std::string& fontAsset, float size);
    void setFontColor(const Color4B& c);
    void setPlaceholderFontColor(const Color4B& c);
    void setMaxLength(int characters);  // counted in Unicode code points; existing text is cut to it
    int getMaxLength() const { return maxLength_; }
    enum class ReturnType { Done };
    void setReturnType(ReturnType) {}
    enum class InputMode { SingleLine };
    void setInputMode(InputMode) {}

    // Focus: a touch on the box focuses it (and starts SDL text input); Return or a touch elsewhere ends it.
    void focus();
    void unfocus();
    bool isFocused() const { return focused_; }

    // Input the host forwards while the box has focus (tests call them directly). insertText keeps
    // the characters that still fit under the maximum length and drops the rest (so a seventeenth
    // character is refused) and ignores control characters; composition text is shown but not part
    // of getText().
    void insertText(const std::string& utf8) override;
    void setComposition(const std::string& utf8) override;
    void deleteBackward() override;
    void returnPressed() override;
    // Called whenever a focused box loses its focus (Return, a touch elsewhere, unfocus()).
    std::function<void(EditBox&)> onEditingDidEnd;

    // What is drawn: the typed text (with any composition) or the placeholder, and whether the
    // caret is currently shown.
    const std::string& displayedText() const;
    bool isShowingPlaceholder() const;
    bool isCaretShown() const;
    // The label that draws it (its font is the system font "Meiryo" for text beyond the Latin letters).
    const Label* textLabel() const { return label_.get(); }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void setContentSize(const Size& s) override;

  private:
    bool onTouchBegan(const Touch& touch);
    void refresh();
    std::string text_;
    std::string composition_;
    std::string placeholder_;
    int maxLength_ = 16;
    bool focused_ = false;
    int caretTicks_ = 0;
    std::shared_ptr<NineSlice> background_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<Sprite> caret_;
    std::shared_ptr<TouchListener> touchListener_;
    std::string font_;
    float fontSize_ = 20;
    std::string placeholderFont_;
    float placeholderFontSize_ = 20;
    Color4B fontColor_{255, 255, 255, 255};
    Color4B placeholderColor_{255, 255, 255, 128};
};

}  // namespace eng
