// The touch and key listeners of a front-end scene (title, select, ranking), and its mouse-free
// menu focus, registered and removed together.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "MenuFocus.h"

#include "eng/Input.h"
#include "eng/Node.h"

namespace frontend {

// Touches come one at a time and are swallowed, at the fixed priority 100; keys at the owner's
// scene-graph priority. The handlers usually capture the owning scene: the owner calls remove()
// before it leaves, and the destructor removes whatever is still registered, so no handler runs
// for a scene that is gone.
class SceneListeners {
  public:
    struct Handlers {
        std::function<bool(const eng::Touch&)> touchBegan;
        std::function<void(const eng::Touch&)> touchMoved;  // may be empty: moves are ignored
        std::function<void(eng::KeyCode)> keyReleased;
        // What the menu focus may rest on and scroll (MenuFocus::Setup); no items: no focus.
        std::function<std::vector<eng::Node*>()> focusItems;
        std::function<eng::Node*()> scrollArea;
    };

    SceneListeners() = default;
    SceneListeners(const SceneListeners&) = delete;
    SceneListeners& operator=(const SceneListeners&) = delete;
    ~SceneListeners();

    void add(eng::Node* owner, Handlers handlers);
    void remove();
    const MenuFocus& focus() const { return focus_; }

  private:
    std::shared_ptr<eng::TouchListener> touch_;
    std::shared_ptr<eng::KeyListener> key_;
    MenuFocus focus_;
};

}  // namespace frontend
