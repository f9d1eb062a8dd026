// The scene graph: ownership of children, z-order, geometry, opacity cascade, life cycle and the
// hooks into the director for actions and updates. Scenes and solid-colour layers live here too.
#include "eng/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "eng/Actions.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Renderer.h"

namespace eng {
namespace {
// Arrival numbers keep siblings of equal z in the order they were added.
std::uint64_t gNextArrival = 1;
}  // namespace

Node::Node() = default;

Node::~Node() {
    // Nothing may keep pointing at a node that is gone: the director's actions and updates, the
    // dispatcher's listeners, and children that outlive it (held elsewhere).
    auto& director = Director::getInstance();
    director.removeActionsFor(this);
    director.unscheduleUpdateFor(this);
    director.getEventDispatcher().removeListenersForTarget(this);
    for (auto& child : children_) child->parent_ = nullptr;
}

void Node::addChild(std::shared_ptr<Node> child, int z, int tag) {
    if (!child || child.get() == this) {
        log(LogLevel::Error, "Node::addChild: refused a %s child", child ? "self" : "null");
        return;
    }
    if (child->parent_ != nullptr) {
        log(LogLevel::Error, "Node::addChild: the child (tag %d) already has a parent; remove it first",
            child->tag_);
        return;
    }
    for (Node* p = parent_; p != nullptr; p = p->parent_) {
        if (p == child.get()) {
            log(LogLevel::Error, "Node::addChild: refused an ancestor as child (it would make a cycle)");
            return;
        }
    }
    if (z != kKeepZ) child->z_ = z;
    if (tag != kNoTag) child->tag_ = tag;
    child->parent_ = this;
    child->arrival_ = gNextArrival++;
    Node* added = child.get();
    children_.push_back(std::move(child));
    childrenDirty_ = true;
    if (running_) added->onEnter();
}

void Node::removeChild(Node* child, bool cleanupChild) {
    if (child == nullptr) return;
    const auto it = std::find_if(children_.begin(), children_.end(),
                                 [child](const std::shared_ptr<Node>& c) { return c.get() == child; });
    if (it == children_.end()) return;
    // Keeps the child alive until it has left and been cleaned up, even when we held the last reference.
    const std::shared_ptr<Node> keep = *it;
    children_.erase(it);
    if (keep->running_) keep->onExit();
    if (cleanupChild) keep->cleanup();
    keep->parent_ = nullptr;
}

void Node::removeChildByTag(int tag, bool cleanupChild) {
    removeChild(getChildByTag(tag), cleanupChild);
}

void Node::removeFromParent(bool cleanupNode) {
    if (parent_ != nullptr) parent_->removeChild(this, cleanupNode);
}

void Node::removeAllChildren(bool cleanupChildren) {
    std::vector<std::shared_ptr<Node>> old;
    old.swap(children_);
    for (auto& child : old) {
        if (child->running_) child->onExit();
        if (cleanupChildren) child->cleanup();
        child->parent_ = nullptr;
    }
}

Node* Node::getChildByTag(int tag) const {
    sortChildrenIfNeeded();
    for (const auto& child : children_) {
        if (child->tag_ == tag) return child.get();
    }
    return nullptr;
}

const std::vector<std::shared_ptr<Node>>& Node::getChildren() const {
    sortChildrenIfNeeded();
    return children_;
}

void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) return;
    std::sort(children_.begin(), children_.end(),
              [](const std::shared_ptr<Node>& l, const std::shared_ptr<Node>& r) {
                  return l->z_ != r->z_ ? l->z_ < r->z_ : l->arrival_ < r->arrival_;
              });
    childrenDirty_ = false;
}

void Node::setLocalZOrder(int z) {
    if (z == z_) return;
    z_ = z;
    if (parent_ != nullptr) parent_->childrenDirty_ = true;
}

Affine Node::nodeToParentTransform() const {
    // Translate to the position, rotate clockwise, scale, then move the anchor to the origin.
    const float rad = rotation_ * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(rad);
    const float sn = std::sin(rad);
    const float ax = anchor_.x * contentSize_.width;
    const float ay = anchor_.y * contentSize_.height;
    Affine m;
    m.a = cs * scaleX_;
    m.b = -sn * scaleX_;
    m.c = sn * scaleY_;
    m.d = cs * scaleY_;
    m.tx = position_.x - (m.a * ax + m.c * ay);
    m.ty = position_.y - (m.b * ax + m.d * ay);
    return m;
}

Affine Node::nodeToWorldTransform() const {
    Affine m = nodeToParentTransform();
    for (const Node* p = parent_; p != nullptr; p = p->parent_) m = p->nodeToParentTransform() * m;
    return m;
}

Rect Node::getBoundingBox() const {
    const Affine m = nodeToParentTransform();
    const Vec2 corners[4] = {m.apply({0, 0}), m.apply({contentSize_.width, 0}),
                             m.apply({0, contentSize_.height}),
                             m.apply({contentSize_.width, contentSize_.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return nodeToWorldTransform().inverse().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (!n->visible_) return false;
    }
    return true;
}

std::uint8_t Node::getDisplayedOpacity() const {
    // A parent passes its displayed opacity down when it cascades (the same arithmetic as visit()).
    const unsigned passed =
        parent_ != nullptr && parent_->cascadeOpacity_ ? parent_->getDisplayedOpacity() : 255u;
    return static_cast<std::uint8_t>(static_cast<unsigned>(opacity_) * passed / 255);
}

void Node::runAction(std::shared_ptr<Action> action) {
    if (!action) return;
    Director::getInstance().addActionFor(this, std::move(action));
}

void Node::stopAllActions() {
    Director::getInstance().removeActionsFor(this);
}

void Node::stopAction(const Action* action) {
    Director::getInstance().removeActionFor(this, action);
}

std::size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance().actionCountFor(this);
}

void Node::scheduleUpdate() {
    // The director ignores a second registration, so the flag never has to be trusted here.
    updateScheduled_ = true;
    Director::getInstance().scheduleUpdateFor(this);
}

void Node::unscheduleUpdate() {
    updateScheduled_ = false;
    Director::getInstance().unscheduleUpdateFor(this);
}

void Node::onEnter() {
    running_ = true;
    // A snapshot: an onEnter may add or remove siblings.
    const auto snapshot = getChildren();
    for (const auto& child : snapshot) {
        if (child->parent_ == this && !child->running_) child->onEnter();
    }
}

void Node::onExit() {
    running_ = false;
    const auto snapshot = getChildren();
    for (const auto& child : snapshot) {
        if (child->parent_ == this && child->running_) child->onExit();
    }
}

void Node::cleanup() {
    stopAllActions();
    unscheduleUpdate();
    Director::getInstance().getEventDispatcher().removeListenersForTarget(this);
    const auto snapshot = getChildren();
    for (const auto& child : snapshot) child->cleanup();
}

void Node::visit(Renderer& renderer, const Affine& parentToWorld, std::uint8_t parentOpacity) {
    if (!visible_) return;
    const Affine toWorld = parentToWorld * nodeToParentTransform();
    const std::uint8_t displayed =
        static_cast<std::uint8_t>(static_cast<unsigned>(opacity_) * parentOpacity / 255);
    const std::uint8_t passed = cascadeOpacity_ ? displayed : 255;
    // Children with a negative z are drawn behind their parent. The snapshot keeps every child alive
    // while it is drawn, whatever a draw call does to the tree.
    const auto snapshot = getChildren();
    std::size_t i = 0;
    for (; i < snapshot.size() && snapshot[i]->z_ < 0; ++i) snapshot[i]->visit(renderer, toWorld, passed);
    draw(renderer, toWorld, displayed);
    for (; i < snapshot.size(); ++i) snapshot[i]->visit(renderer, toWorld, passed);
}

void Node::draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) {
    (void)renderer;
    (void)nodeToWorld;
    (void)displayedOpacity;
}

Scene::Scene() {
    setContentSize(Director::getInstance().getVisibleSize());
}

LayerColor::LayerColor(const Color4B& color, float width, float height) {
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
    setContentSize({width, height});
}

void LayerColor::draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) {
    const Color3B& c = getColor();
    renderer.drawQuad(nullptr, Rect(), nodeToWorld, getContentSize(), {c.r, c.g, c.b, displayedOpacity},
                      kBlendAlpha, false);
}

}  // namespace eng
