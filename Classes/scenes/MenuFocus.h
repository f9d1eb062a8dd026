// Mouse-free menus: a visible focus that the arrow keys, the d-pad and the left stick move over the
// buttons and entries a scene offers, Return, Space or A pressing the focused one (as a touch at its
// centre, so the very handler a touch calls runs), and Escape, the controller's Back, or B while a
// menu is offered, as the back key. One helper serves every scene.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "eng/Input.h"
#include "eng/Node.h"

namespace frontend {

class FocusFrame;

class MenuFocus {
  public:
    struct Setup {
        // The nodes the focus may rest on now, in reading order (the first is where it starts);
        // asked at each key and each frame. Empty: nothing to focus, the keys are the scene's.
        std::function<std::vector<eng::Node*>()> items;
        // A scrolling page (tutorial, ranking table) that Up and Down scroll when no item lies
        // that way; may be empty or return nullptr.
        std::function<eng::Node*()> scrollArea;
        // Where the focus frame is drawn, at z kFrameZ; the owner when null.
        eng::Node* frameParent = nullptr;
    };
    static constexpr int kFrameZ = 900000;
    // The touch a press plays: neither the mouse's (0) nor a finger's (1 and up).
    static constexpr int kPressTouchId = -1;
    // A scroll step of Up and Down, in wheel notches.
    static constexpr float kScrollStep = 3.0f;

    MenuFocus() = default;
    MenuFocus(const MenuFocus&) = delete;
    MenuFocus& operator=(const MenuFocus&) = delete;
    ~MenuFocus();

    // Registers the key and controller listeners at the owner's scene-graph priority and puts the
    // (hidden) frame under frameParent. The frame shows at the first key or button that moves or
    // presses.
    void add(eng::Node* owner, Setup setup);
    void remove();

    // The focused item while the frame shows, else nullptr.
    eng::Node* focused() const;

  private:
    void onKey(eng::KeyCode key);
    void onPad(eng::PadButton button);
    void move(float dx, float dy);
    void press();
    void back();
    // The items now, the focus kept on its item when still offered, else on the first.
    std::vector<eng::Node*> current();
    void refreshFrame();

    Setup setup_;
    std::shared_ptr<eng::KeyListener> key_;
    std::shared_ptr<eng::PadListener> pad_;
    std::weak_ptr<FocusFrame> frame_;
    // Compared with the offered items only, never followed: it may be gone.
    const eng::Node* focus_ = nullptr;
    bool shown_ = false;
};

}  // namespace frontend
