// The builders of the framed boards, control buttons and full-size panels every screen uses. They
// only create and place nodes (owned by the parent they are added to); scenes find the parts again
// by tag and handle the touches themselves. (x, y) is the lower-left corner of a node's box.
#pragma once

#include <string>

#include "eng/Node.h"
#include "eng/Types.h"

class BoardBuilder {
  public:
    // Fills a panel with an opaque board in the standard frame `picture`, under the panel's lines
    // and buttons, so that nothing beneath the panel shows through. The score boards have one.
    static void addBoardPlate(eng::Node* panel, const std::string& picture);
    static constexpr int kBoardPlateTag = 20;
    static constexpr int kBoardPlateUnderTag = 21;
    static void createMessageBoard(eng::Node* parent, const std::string& picture, const eng::Rect& sourceRect,
                                   const eng::Rect& centreRect, const eng::Color3B& colour,
                                   const std::string& font, float fontSize, const std::string& text, int z,
                                   int tag, int opacity, int x, int y, int w, int h);
    static void updateMessageBoard(eng::Node* parent, const std::string& text, int tag);
    static void createCtrlButton(eng::Node* parent, const std::string& picture, const eng::Rect& sourceRect,
                                 const eng::Rect& centreRect, const eng::Color3B& colour,
                                 const std::string& font, float fontSize, const std::string& text, int tag,
                                 int z, int x, int y, int w, int h);
    static void createPauseMenuBoard(eng::Node* parent, const std::string& pictureA,
                                     const std::string& pictureB, const eng::Rect& sourceRect,
                                     const eng::Rect& centreRect, const eng::Color3B& colour,
                                     const std::string& font, int z, int tag, int x, int y, int w, int h,
                                     const std::string& text1, int x1, int y1, float size1,
                                     const std::string& text2, int x2, int y2, float size2,
                                     const std::string& text3, int x3, int y3, float size3);
    static void createScoreBoard(eng::Node* parent, const std::string& pictureA, const std::string& pictureB,
                                 const eng::Rect& sourceRect, const eng::Rect& centreRect,
                                 const eng::Color3B& colour, const std::string& font, int z, int tag, int x,
                                 int y, int w, int h, const std::string& text1, int x1, int y1, float size1,
                                 const std::string& text2, int x2, int y2, float size2,
                                 const std::string& text3, int x3, int y3, float size3);
    static void createInputBoard(eng::Node* parent, const std::string& pictureA, const std::string& pictureB,
                                 const eng::Rect& sourceRect, const eng::Rect& centreRect,
                                 const eng::Color3B& colour, const std::string& font, int z, int tag, int x,
                                 int y, int w, int h, const std::string& text1, int x1, int y1, float size1,
                                 const std::string& text2, int x2, int y2, float size2,
                                 const std::string& text3, int x3, int y3, float size3);
};
