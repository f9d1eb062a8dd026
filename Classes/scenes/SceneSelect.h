// The character select scene: the grid of characters, portraits, the free-fight two-step and the
// VS screen before the fight.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KeyBindings.h"
#include "Roster.h"
#include "SceneListeners.h"
#include "eng/Input.h"
#include "eng/Node.h"
#include "eng/Types.h"

namespace eng {
class Label;
class LayerColor;
class Sprite;
}  // namespace eng

class SceneSelect : public eng::Node {
  public:
    // A new engine scene holding a freshly set-up SceneSelect (tag 0, z 0).
    static std::shared_ptr<eng::Scene> createScene();
    // The scene's SceneSelect, or nullptr when the scene is not a select scene.
    static SceneSelect* from(eng::Scene* scene);

    SceneSelect();
    ~SceneSelect() override;

    // Tags of the nodes found again (equal to their z-order), all on the main layer.
    static constexpr int kMainLayerTag = 1;
    static constexpr int kRingTag = 2;
    static constexpr int kPortraitTag = 40001;
    static constexpr int kEntryTag = 41000;      // + slot 0..15
    static constexpr int kHighlightTag = 41016;  // + slot 0..11
    static constexpr int kOkTag = 42001;
    static constexpr int kOkHighlightTag = 42002;
    static constexpr int kNameTag = 42003;
    static constexpr int kCoverTag = 45000;
    static constexpr int kVsPlayerTag = 45001;
    static constexpr int kVsTag = 45002;
    static constexpr int kVsEnemyTag = 45003;
    static constexpr int kFlashTag = 50000;
    static constexpr int kBackTag = 50002;
    static constexpr int kVsFrame = 60;
    static constexpr int kLeaveFrames = 120;
    static constexpr int kSlots = 16;
    static constexpr int kCharacters = roster::kCount;

    // Whether grid slot `slot` holds a character (slot = character number - 1); the slots after
    // the last character are blank entries.
    static constexpr bool isSlotOfCharacter(int slot) { return slot >= 0 && slot < kCharacters; }
    // The text of a grid slot: the character's name, or "" for a blank entry.
    static const char* slotName(int slot);
    // The large picture shown for a character (any number outside 1-12 shows the first).
    static const char* portraitOf(int chara);

    // --- Fields.
    int selectStep = 1;
    bool choiceMade = false;
    int leaveFrames = 0;
    bool backShown = true;  // "Back" is shown until the choice is made
    eng::Size visibleSize;
    eng::Vec2 visibleOrigin;

    // --- Handlers (the listeners call them; tests may too).
    bool onTouchBegan(const eng::Touch& touch);
    void onTouchMoved(const eng::Touch& touch);
    void onKeyReleased(eng::KeyCode key);
    void update(float dt) override;

    // Selects the character whose entry holds the touch; false when no entry does.
    bool selectChara(const eng::Touch& touch);
    // The character becomes the one being chosen (the player's, or in a free fight's second step
    // the opponent's): its highlight, name and portrait.
    void choose(int chara);
    // OK: confirms the choice of this step.
    void pressOk();
    // Versus: a key or controller action of the left-hand (0) or right-hand (1) person, who moves
    // the choice over the grid (flicks) and confirms it (tap) in their own step.
    static constexpr int kLeftHand = 0;
    static constexpr int kRightHand = 1;
    void versusAction(int hand, FightKeyAction action);
    // Free fight, after the player's character is confirmed: the grid slides to the right half.
    void moveButtons();
    // Asks for an interstitial advertisement, removes both listeners and opens the title scene.
    void backTitleScene();

  private:
    void setUp();
    void buildLayout();
    void registerHandlers();
    void confirm(bool leaving);
    void showCharacter(int chara, bool asOpponent);
    void showVersus();
    eng::Node* node(int tag) const;
    std::vector<eng::Node*> focusItems() const;

    // The name as the select shows it: in versus with whose choice it is ("1P", "2P").
    static std::string nameText(int chara, bool asOpponent);

    eng::LayerColor* mainLayer_ = nullptr;
    VersusBindings versusKeys_ = VersusBindings::defaults();
    frontend::SceneListeners listeners_;

  public:
    // The select scene's listeners and menu focus (tests read the focus).
    const frontend::SceneListeners& listeners() const { return listeners_; }
};
