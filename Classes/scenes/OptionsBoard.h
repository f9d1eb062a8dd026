// The options board: music and effects volumes, "reduce flashes", fullscreen, and the list of the
// controls as they are bound now. It opens over the title or the fight's pause menu, takes every
// touch while open, and keeps each change in the settings store at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "eng/Input.h"
#include "eng/Node.h"

namespace frontend {

class OptionsBoard {
  public:
    // Tag (and z) of the board on its parent; its buttons' tags on the board.
    static constexpr int kBoardTag = 70500;
    enum Button {
        kMusicDown = 11,
        kMusicUp,
        kEffectsDown,
        kEffectsUp,
        kFlashes,
        kFullscreen,
        kBack,
    };
    static constexpr int kMusicValueTag = 21;
    static constexpr int kEffectsValueTag = 22;
    static constexpr int kControlsTag = 23;
    static constexpr int kVolumeStep = 10;

    OptionsBoard() = default;
    OptionsBoard(const OptionsBoard&) = delete;
    OptionsBoard& operator=(const OptionsBoard&) = delete;
    ~OptionsBoard();

    // Builds the board over the whole of `parent` (which sits at the origin) and shows it.
    void open(eng::Node* parent);
    void close();
    bool isOpen() const;
    // The buttons, for the mouse-free focus; none while closed.
    std::vector<eng::Node*> focusItems() const;
    // The controls list: one line per action with its keys and its gamepad buttons.
    static std::string controlsText(const std::string& configFolder, int column);

  private:
    bool onTouch(const eng::Vec2& location);
    void refresh();
    eng::Node* board() const;

    std::weak_ptr<eng::Node> board_;
    std::shared_ptr<eng::TouchListener> touch_;
};

}  // namespace frontend
