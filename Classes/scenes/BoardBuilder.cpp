// The framed boards, control buttons and full-size panels every screen uses. The builders only
// create and place nodes; scenes find the parts again by tag and handle the touches themselves.
#include "BoardBuilder.h"

#include "ChildLookup.h"
#include "FrontendStyle.h"
#include "eng/EditBox.h"
#include "eng/Label.h"
#include "eng/Log.h"
#include "eng/Sprite.h"

namespace {

constexpr eng::Color3B kAmber{255, 185, 0};
const char* const kBoardFont = "fonts/Coda-Heavy.ttf";
constexpr eng::Rect kFrameSource{0, 0, 180, 60};
constexpr eng::Rect kFrameCentre{10, 10, 170, 50};
constexpr int kPanelButtonWidth = 180;
constexpr int kPanelButtonHeight = 60;
// The panels' background: black at 200 of 255 (the panel's opacity, which its children share).
constexpr eng::Color4B kPanelBackground{0, 0, 0, 200};
// The solid colour under a board plate: the black frame's own plate colour, fully opaque.
constexpr eng::Color4B kPlateColour{18, 18, 20, 255};
// The frame picture's border, kept at its size however large the plate.
constexpr float kPlateBorder = 10.0f;

eng::Color4B opaque(const eng::Color3B& c) {
    return {c.r, c.g, c.b, 255};
}

std::shared_ptr<eng::Label> makeLabel(const std::string& text, const std::string& font, bool systemFont,
                                      float size, const eng::Color3B& colour, eng::TextAlign align) {
    auto label = systemFont ? eng::Label::createWithSystemFont(text, font, size)
                            : eng::Label::createWithTTF(text, font, size);
    label->setTextColor(opaque(colour));
    label->setAlignment(align);
    return label;
}

// Places a label so that the upper-left corner of its laid-out text sits at (x, y): multi-line
// texts grow downward from there.
void placeByUpperLeft(eng::Label& label, int x, int y) {
    const eng::Size size = label.getContentSize();
    label.setPosition(static_cast<float>(x) + size.width * label.getScaleX() / 2,
                      static_cast<float>(y) - size.height * label.getScaleY() / 2);
}

std::shared_ptr<eng::LayerColor> makePanel(eng::Node* parent, int z, int tag, int x, int y, int w, int h) {
    auto panel = eng::LayerColor::create(kPanelBackground, static_cast<float>(w), static_cast<float>(h));
    panel->setPosition(static_cast<float>(x), static_cast<float>(y));
    panel->setVisible(false);
    parent->addChild(panel, z, tag);
    return panel;
}

// A panel's button: a 180 x 60 framed board in `picture` with amber text, z-order equal to its tag.
void addPanelButton(eng::Node* panel, const std::string& picture, const std::string& text, float size,
                    int tag, int x, int y) {
    BoardBuilder::createMessageBoard(panel, picture, kFrameSource, kFrameCentre, kAmber, kBoardFont, size,
                                     text, tag, tag, 255, x, y, kPanelButtonWidth, kPanelButtonHeight);
}

}  // namespace

void BoardBuilder::addBoardPlate(eng::Node* panel, const std::string& picture) {
    const eng::Size size = panel->getContentSize();
    // The panel passes its opacity on to its children: at full opacity the plate, and the lines
    // and buttons on it, are drawn solid. The frame's plate lets a little through; the solid layer
    // under it does not.
    panel->setOpacity(255);
    auto under = eng::LayerColor::create(kPlateColour, size.width, size.height);
    panel->addChild(under, 0, kBoardPlateUnderTag);
    auto frame = eng::NineSlice::createWhole(picture, kPlateBorder);
    frame->setContentSize(size);
    frame->setPosition(size.width / 2, size.height / 2);
    panel->addChild(frame, 0, kBoardPlateTag);
}

void BoardBuilder::createMessageBoard(eng::Node* parent, const std::string& picture,
                                      const eng::Rect& sourceRect, const eng::Rect& centreRect,
                                      const eng::Color3B& colour, const std::string& font, float fontSize,
                                      const std::string& text, int z, int tag, int opacity, int x, int y,
                                      int w, int h) {
    auto frame = eng::NineSlice::create(picture, sourceRect, centreRect);
    frame->setContentSize({static_cast<float>(w), static_cast<float>(h)});
    // Placed by the lower-left corner; the centre is found with integer halving.
    frame->setPosition(static_cast<float>(x + w / 2), static_cast<float>(y + h / 2));
    frame->setOpacity(static_cast<std::uint8_t>(opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity)));
    frame->setCascadeOpacityEnabled(true);
    parent->addChild(frame, z, tag);

    auto label = makeLabel(text, font, false, fontSize, colour, eng::TextAlign::Center);
    label->setPosition(static_cast<float>(w / 2), static_cast<float>(h / 2));
    frame->addChild(label, 1, 1);
}

void BoardBuilder::updateMessageBoard(eng::Node* parent, const std::string& text, int tag) {
    eng::Node* board = parent ? parent->getChildByTag(tag) : nullptr;
    auto* label = board ? board->getChildByTag<eng::Label>(1) : nullptr;
    if (!label) {
        eng::log(eng::LogLevel::Warning, "updateMessageBoard: no board with tag %d", tag);
        return;
    }
    label->setString(text);
}

void BoardBuilder::createCtrlButton(eng::Node* parent, const std::string& picture,
                                    const eng::Rect& sourceRect, const eng::Rect& centreRect,
                                    const eng::Color3B& colour, const std::string& font, float fontSize,
                                    const std::string& text, int tag, int z, int x, int y, int w, int h) {
    createMessageBoard(parent, picture, sourceRect, centreRect, colour, font, fontSize, text, z, tag, 255, x,
                       y, w, h);
    childByTag(&childByTag(parent, tag), 1).setRotation(45.0f);
}

void BoardBuilder::createPauseMenuBoard(eng::Node* parent, const std::string& /*pictureA*/,
                                        const std::string& pictureB, const eng::Rect& /*sourceRect*/,
                                        const eng::Rect& /*centreRect*/, const eng::Color3B& colour,
                                        const std::string& font, int z, int tag, int x, int y, int w, int h,
                                        const std::string& text1, int x1, int y1, float size1,
                                        const std::string& text2, int x2, int y2, float size2,
                                        const std::string& text3, int x3, int y3, float size3) {
    auto panel = makePanel(parent, z, tag, x, y, w, h);
    auto title = makeLabel(text1, font, false, size1, colour, eng::TextAlign::Center);
    title->setPosition(static_cast<float>(x1), static_cast<float>(y1));
    panel->addChild(title, 1, 1);
    addPanelButton(panel.get(), pictureB, text2, size2, 2, x2, y2);
    addPanelButton(panel.get(), pictureB, text3, size3, 3, x3, y3);
}

void BoardBuilder::createScoreBoard(eng::Node* parent, const std::string& /*pictureA*/,
                                    const std::string& pictureB, const eng::Rect& /*sourceRect*/,
                                    const eng::Rect& /*centreRect*/, const eng::Color3B& colour,
                                    const std::string& font, int z, int tag, int x, int y, int w, int h,
                                    const std::string& text1, int x1, int y1, float size1,
                                    const std::string& text2, int x2, int y2, float size2,
                                    const std::string& text3, int x3, int y3, float size3) {
    auto panel = makePanel(parent, z, tag, x, y, w, h);
    addBoardPlate(panel.get(), pictureB);
    auto title = makeLabel(text1, "Arial", true, size1, colour, eng::TextAlign::Center);
    // The title's place is the band above the body's first line (and the board's width): a title
    // taller or wider than that (a long name with its character) is drawn smaller to stay clear of
    // the body, whose text and place stay as they are.
    frontend::fitToBox(*title, static_cast<float>(w - x1), static_cast<float>(y1 - y2));
    placeByUpperLeft(*title, x1, y1);
    panel->addChild(title, 3, 3);
    auto body = makeLabel(text2, font, false, size2, colour, eng::TextAlign::Left);
    placeByUpperLeft(*body, x2, y2);
    panel->addChild(body, 1, 1);
    addPanelButton(panel.get(), pictureB, text3, size3, 2, x3, y3);
}

void BoardBuilder::createInputBoard(eng::Node* parent, const std::string& /*pictureA*/,
                                    const std::string& pictureB, const eng::Rect& /*sourceRect*/,
                                    const eng::Rect& /*centreRect*/, const eng::Color3B& colour,
                                    const std::string& font, int z, int tag, int x, int y, int w, int h,
                                    const std::string& text1, int x1, int y1, float size1,
                                    const std::string& text2, int x2, int y2, float size2,
                                    const std::string& text3, int x3, int y3, float size3) {
    auto panel = makePanel(parent, z, tag, x, y, w, h);
    auto prompt = makeLabel(text1, font, false, size1, colour, eng::TextAlign::Left);
    prompt->setPosition(static_cast<float>(x1), static_cast<float>(y1));
    panel->addChild(prompt, 1, 1);

    auto box = eng::EditBox::create({static_cast<float>(w / 2), static_cast<float>(h / 10)}, pictureB);
    box->setAnchorPoint({0.5f, 0.5f});
    box->setPosition(static_cast<float>(x2), static_cast<float>(y2));
    box->setFont(kBoardFont, size2);
    box->setPlaceholderFont(kBoardFont, size2);
    box->setPlaceholder(text2);
    box->setPlaceholderFontColor({kAmber.r, kAmber.g, kAmber.b, 128});
    box->setFontColor({kAmber.r, kAmber.g, kAmber.b, 255});
    box->setMaxLength(16);
    box->setText("");
    box->setInputMode(eng::EditBox::InputMode::SingleLine);
    box->setReturnType(eng::EditBox::ReturnType::Done);
    panel->addChild(box, 3, 3);

    addPanelButton(panel.get(), pictureB, text3, size3, 2, x3, y3);
}
