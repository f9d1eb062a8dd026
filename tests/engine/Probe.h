// Test helpers: a node that records its life cycle and drawing into a shared journal, a picture
// made from a function of the pixel, and a fixture that leaves the director clean before and after
// each case.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Node.h"
#include "eng/Renderer.h"

namespace enginetest {

using Journal = std::vector<std::string>;
using eng::make;

class ProbeNode : public eng::Node {
  public:
    ProbeNode(std::string name, Journal* journal) : name_(std::move(name)), journal_(journal) {}
    void onEnter() override {
        journal_->push_back("enter " + name_);
        Node::onEnter();
    }
    void onExit() override {
        journal_->push_back("exit " + name_);
        Node::onExit();
    }
    void draw(eng::Renderer&, const eng::Affine&, std::uint8_t opacity) override {
        journal_->push_back("draw " + name_ + " " + std::to_string(opacity));
        if (onDraw) onDraw();
    }
    void update(float dt) override {
        journal_->push_back("update " + name_);
        lastDt = dt;
        if (onUpdate) onUpdate();
    }
    std::function<void()> onDraw;
    std::function<void()> onUpdate;
    float lastDt = 0;

  private:
    std::string name_;
    Journal* journal_;
};

// A picture of w x h pixels from a function of the pixel, as a texture of the current renderer.
inline std::shared_ptr<eng::Texture> textureOf(int w, int h,
                                               const std::function<eng::Color4B(int, int)>& colour) {
    eng::Image img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const eng::Color4B c = colour(x, y);
            img.rgba.insert(img.rgba.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return eng::renderer().createTexture(img);
}

class ProbeScene : public eng::Scene {
  public:
    ProbeScene(std::string name, Journal* journal) : name_(std::move(name)), journal_(journal) {}
    void onEnter() override {
        journal_->push_back("enter " + name_);
        Scene::onEnter();
    }
    void onExit() override {
        journal_->push_back("exit " + name_);
        Scene::onExit();
    }

  private:
    std::string name_;
    Journal* journal_;
};

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { eng::Director::getInstance().reset(); }
    void TearDown() override { eng::Director::getInstance().reset(); }
    eng::Director& director() { return eng::Director::getInstance(); }
    eng::EventDispatcher& dispatcher() { return director().getEventDispatcher(); }
    // A running scene to hang nodes on.
    std::shared_ptr<eng::Scene> runScene() {
        auto scene = eng::Scene::create();
        director().runWithScene(scene);
        return scene;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) director().tick();
    }
    // Outlives every node of the case: the director's reset in TearDown still writes exits into it.
    Journal journal;
};

}  // namespace enginetest
