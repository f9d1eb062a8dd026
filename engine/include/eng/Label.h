// Text labels from TrueType files or system font names ("Arial" and "Meiryo" map to installed fonts
// that cover Latin and Japanese). A label's content size is the laid-out size of its text.
#pragma once

#include <memory>
#include <string>

#include "eng/Node.h"

namespace eng {

enum class TextAlign { Left, Center, Right };

class Texture;

class Label : public Node {
  public:
    Label(std::string text, std::string font, bool systemFont, float size);
    // `fontFile` is an asset name ("fonts/Coda-Heavy.ttf"); a missing file falls back to a system
    // font with one log line.
    static std::shared_ptr<Label> createWithTTF(const std::string& text, const std::string& fontFile,
                                                float size);
    static std::shared_ptr<Label> createWithSystemFont(const std::string& text, const std::string& fontName,
                                                       float size);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Lines are separated by '\n'. The alignment places each line within the widest line.
    void setAlignment(TextAlign align);
    TextAlign getAlignment() const { return align_; }
    // Text colour (the node colour tints on top of it, white by default).
    void setTextColor(const Color4B& c) { textColor_ = c; }
    const Color4B& getTextColor() const { return textColor_; }
    // A shadow drawn under the text, offset in design units (y up) and blurred by `blur` pixels.
    void enableShadow(const Color4B& color, const Size& offset, int blur);
    void disableShadow() { shadow_ = false; }
    float getFontSize() const { return size_; }
    const std::string& getFont() const { return font_; }
    bool isSystemFont() const { return systemFont_; }

    void draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) override;

  private:
    void relayout();
    std::string text_;
    std::string font_;
    bool systemFont_;
    float size_;
    TextAlign align_ = TextAlign::Center;
    Color4B textColor_{255, 255, 255, 255};
    bool shadow_ = false;
    Color4B shadowColor_{0, 0, 0, 128};
    Size shadowOffset_;
    int shadowBlur_ = 0;
    std::shared_ptr<Texture> cache_;  // the rendered text, rebuilt when text or style change
    std::shared_ptr<Texture> shadowCache_;
    float shadowPad_ = 0;           // design units the blurred shadow extends past the text
    float cacheScale_ = 1;          // output pixels per design unit the text was drawn for
    std::uint64_t cacheOwner_ = 0;  // id of the renderer whose textures these are
    bool cacheDirty_ = true;
};

}  // namespace eng
