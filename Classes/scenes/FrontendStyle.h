// Look and placement shared by the title, select and ranking scenes: frame pictures and their
// rectangles, colours, the font, and placing a label by one of its upper corners.
#pragma once

#include <algorithm>

#include "eng/Label.h"
#include "eng/Types.h"

namespace frontend {

inline const char* const kFont = "fonts/Coda-Heavy.ttf";
inline const char* const kFrameBlack = "frame_black.png";
inline const char* const kFrameYellow = "frame_yellow.png";
inline const char* const kRing = "octagon.png";
inline constexpr eng::Rect kFrameSource{0, 0, 180, 60};
inline constexpr eng::Rect kFrameCentre{10, 10, 170, 50};
inline constexpr eng::Color3B kAmber{255, 185, 0};
inline constexpr eng::Color3B kDark{15, 15, 15};
inline constexpr eng::Color4B kBackground{31, 31, 31, 255};
inline constexpr eng::Color4B kTitleRed{255, 0, 0, 255};
inline constexpr eng::Color4B kTitleShadow{34, 34, 34, 128};
inline constexpr int kBoardWidth = 180;
inline constexpr int kBoardHeight = 60;

// Places a centre-anchored label so that its upper-left (or upper-right) corner is at (x, y): the
// text then grows to the right (or left) and downward from that point.
inline void placeByUpperLeft(eng::Label& label, float x, float y) {
    const eng::Size s = label.getContentSize();
    label.setAnchorPoint({0.5f, 0.5f});
    label.setPosition(x + s.width * label.getScaleX() / 2, y - s.height * label.getScaleY() / 2);
}
inline void placeByUpperRight(eng::Label& label, float x, float y) {
    const eng::Size s = label.getContentSize();
    label.setAnchorPoint({0.5f, 0.5f});
    label.setPosition(x - s.width * label.getScaleX() / 2, y - s.height * label.getScaleY() / 2);
}

// A text that would run past `width` is drawn smaller to fit it, down to `floorScale` of its size
// (below that it stays at the floor: a text is never shrunk out of reading); a text that fits is
// drawn at its size. Place the label after fitting it: the places above use the drawn size.
inline constexpr float kSmallestTextScale = 0.6f;
inline void fitToWidth(eng::Label& label, float width, float floorScale = kSmallestTextScale) {
    const float natural = label.getContentSize().width;
    const float scale = natural > width && natural > 0 ? std::max(width / natural, floorScale) : 1.0f;
    label.setScale(scale);
}
// The same for a box: the text is drawn smaller until it fits both its width and its height.
inline void fitToBox(eng::Label& label, float width, float height, float floorScale = kSmallestTextScale) {
    const eng::Size natural = label.getContentSize();
    float scale = 1.0f;
    if (natural.width > width && natural.width > 0) scale = std::min(scale, width / natural.width);
    if (natural.height > height && natural.height > 0) scale = std::min(scale, height / natural.height);
    label.setScale(std::max(scale, floorScale));
}

// The red title style of the title and select scenes.
inline void styleAsTitle(eng::Label& label) {
    label.setTextColor(kTitleRed);
    label.enableShadow(kTitleShadow, eng::Size(4, -4), 4);
}

}  // namespace frontend

#include "eng/Node.h"

namespace frontend {

// True when `button` is visible and its bounding box, in its parent's coordinates, holds the point
// given in the running scene's coordinates.
inline bool hits(const eng::Node* button, const eng::Vec2& worldPoint) {
    if (button == nullptr || !button->isVisibleInTree() || button->getParent() == nullptr) return false;
    return button->getBoundingBox().containsPoint(button->getParent()->convertToNodeSpace(worldPoint));
}

}  // namespace frontend
