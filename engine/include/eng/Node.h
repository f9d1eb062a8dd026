// The scene graph: nodes that own their children, with tags, z-order, geometry, opacity cascade,
// visibility, timed actions and per-frame updates. Scenes and solid-colour layers are nodes too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "eng/Types.h"

namespace eng {

class Action;
class Renderer;

inline constexpr int kNoTag = -1;
// Passed as the z of addChild: keep the z-order the child already has.
inline constexpr int kKeepZ = -2147483647 - 1;

// Creates any node type. Nodes are always held by std::shared_ptr: a parent keeps its children
// alive; the running scene is kept alive by the director.
template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

class Node : public std::enable_shared_from_this<Node> {
  public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::shared_ptr<Node> create() { return make<Node>(); }

    // --- Tree. Adding or removing while the engine walks the tree (drawing, updates, actions,
    // input handlers) is safe: the walk works on a snapshot and the change shows from the next walk.
    // A child that already has a parent, a null child or the node itself is refused (one log line).
    // With z = kKeepZ the child keeps its own z-order; with tag = kNoTag it keeps its own tag.
    void addChild(std::shared_ptr<Node> child, int z = kKeepZ, int tag = kNoTag);
    // Removes the child; with cleanup its actions, scheduled update and listeners (its own and its
    // descendants') are stopped and removed.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);  // does nothing when there is no such child
    void removeFromParent(bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    // The first child with the tag, or nullptr.
    Node* getChildByTag(int tag) const;
    template <class T>
    T* getChildByTag(int tag) const {
        return dynamic_cast<T*>(getChildByTag(tag));
    }
    // Children in drawing order: ascending z, equal z in the order they were added.
    const std::vector<std::shared_ptr<Node>>& getChildren() const;
    Node* getParent() const { return parent_; }
    std::shared_ptr<Node> shared() { return shared_from_this(); }

    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    int getLocalZOrder() const { return z_; }
    void setLocalZOrder(int z);

    // --- Geometry, in the parent's coordinates.
    void setPosition(const Vec2& p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    // Fraction of the content size that sits at the position. Nodes, scenes and layers: (0, 0);
    // sprites, labels, nine-slice frames and emitters: (0.5, 0.5).
    void setAnchorPoint(const Vec2& a) { anchor_ = a; }
    const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(const Size& s) { contentSize_ = s; }
    const Size& getContentSize() const { return contentSize_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
    }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScale() const { return scaleX_; }  // the x scale
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise on the screen.
    void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }

    // The node's content rectangle (0, 0, w, h) transformed into the parent's coordinates, as the
    // smallest axis-aligned rectangle that holds it.
    Rect getBoundingBox() const;
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;  // world = the running scene's coordinates (design units)
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;

    // --- Look. An invisible node and its children are neither drawn nor hit by touches.
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // True when this node and all its ancestors are visible.
    bool isVisibleInTree() const;
    virtual void setColor(const Color3B& c) { color_ = c; }
    const Color3B& getColor() const { return color_; }
    // 0..255. The displayed opacity is this times the parent's displayed opacity / 255 when
    // cascading is on (the default for every node).
    virtual void setOpacity(std::uint8_t o) { opacity_ = o; }
    std::uint8_t getOpacity() const { return opacity_; }
    std::uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    // --- Actions: they run while the node is part of the running scene, one step per logic tick.
    void runAction(std::shared_ptr<Action> action);
    void stopAllActions();
    void stopAction(const Action* action);
    std::size_t getNumberOfRunningActions() const;

    // --- Per-frame update: update(dt) is called once per logic tick while the node is running.
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const { return updateScheduled_; }
    virtual void update(float dt) { (void)dt; }

    // --- Life cycle. A node is running while it is part of the running scene's tree.
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();
    // Stops actions and updates and removes event listeners of this node and its descendants.
    void cleanup();

    // --- Drawing. visit() draws this node (draw) and its visible children in order.
    void visit(Renderer& renderer, const Affine& parentToWorld, std::uint8_t parentOpacity);
    virtual void draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity);

  private:
    friend class Director;
    void sortChildrenIfNeeded() const;

    Node* parent_ = nullptr;
    mutable std::vector<std::shared_ptr<Node>> children_;
    mutable bool childrenDirty_ = false;
    std::uint64_t arrival_ = 0;
    int tag_ = kNoTag;
    int z_ = 0;
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    bool visible_ = true;
    Color3B color_;
    std::uint8_t opacity_ = 255;
    bool cascadeOpacity_ = true;
    bool running_ = false;
    bool updateScheduled_ = false;

  protected:
    void setAnchorDefault(const Vec2& a) { anchor_ = a; }
};

// A scene: the root of what the director shows. Its content size is the visible size.
class Scene : public Node {
  public:
    Scene();
    static std::shared_ptr<Scene> create() { return make<Scene>(); }
};

// A rectangle of one colour (alpha from the colour), anchor (0, 0).
class LayerColor : public Node {
  public:
    LayerColor(const Color4B& color, float width, float height);
    static std::shared_ptr<LayerColor> create(const Color4B& color, float width, float height) {
        return make<LayerColor>(color, width, height);
    }
    void draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) override;
};

}  // namespace eng
