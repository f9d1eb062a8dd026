// Draws the renderer leaves out because they change no pixel (outside the screen, adding nothing,
// under an opaque picture that covers the whole screen): every frame must be the same, colour and
// alpha, byte for byte, as when every draw is made.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Probe.h"
#include "SdlRenderer.h"
#include "eng/Actions.h"
#include "eng/Director.h"
#include "eng/Host.h"
#include "eng/Node.h"
#include "eng/Renderer.h"
#include "eng/Sprite.h"

namespace enginetest {
namespace {

using eng::Color4B;

// An opaque picture bigger than the screen, in stripes, with a border of `edge` pixels that fades out.
std::shared_ptr<eng::Texture> backdrop(int edge) {
    return textureOf(1000, 640, [edge](int x, int y) {
        const int d = std::min(std::min(x, 999 - x), std::min(y, 639 - y));
        const auto a = static_cast<std::uint8_t>(d >= edge ? 255 : 40 + 200 * d / std::max(1, edge));
        return Color4B{static_cast<std::uint8_t>(x % 200), static_cast<std::uint8_t>(y % 120), 90, a};
    });
}

// Soft round spots: translucent pixels that lower the alpha of what they are drawn over.
std::shared_ptr<eng::Texture> spot() {
    return textureOf(64, 64, [](int x, int y) {
        const int d = (x - 32) * (x - 32) + (y - 32) * (y - 32);
        return Color4B{250, 200, 40, static_cast<std::uint8_t>(d > 1024 ? 0 : 255 - d / 5)};
    });
}

// Draws a picture once and lets it go inside the same frame, as a label does with its old text.
class DropsItsPicture : public eng::Node {
  public:
    std::shared_ptr<eng::Texture> picture;
    void draw(eng::Renderer& r, const eng::Affine& toWorld, std::uint8_t) override {
        if (!picture) return;
        r.drawQuad(picture.get(), eng::Rect(0, 0, 64, 64), toWorld, {64, 64}, {255, 255, 255, 255},
                   eng::kBlendAlpha, false);
        picture.reset();
    }
};

std::shared_ptr<eng::Sprite> sprite(std::shared_ptr<eng::Texture> t, float x, float y) {
    auto s = eng::Sprite::createWithTexture(std::move(t));
    s->setPosition({x, y});
    return s;
}

struct Case {
    const char* name;
    // Builds the scene; the frames are taken while its actions run.
    std::function<void(eng::Scene&)> build;
    // A design point and what must show there in the last frame (the drawing really happened).
    float x, y;
    std::function<bool(const Color4B&)> shows;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"an opaque backdrop over opaque fills and a picture hides them",
         [](eng::Scene& s) {
             s.addChild(eng::LayerColor::create({31, 31, 31, 255}, 800, 480), -10);
             s.addChild(sprite(textureOf(200, 200,
                                         [](int, int) {
                                             return Color4B{0, 0, 250, 255};
                                         }),
                               300, 200),
                        -5);
             auto back = sprite(backdrop(24), 400.5f, 240.25f);
             back->runAction(eng::moveBy(1.0f, {40.5f, -15.0f}));
             s.addChild(back, 0);
             auto top = sprite(spot(), 200, 200);
             top->setOpacity(180);
             top->runAction(eng::moveBy(1.0f, {300, 50}));
             s.addChild(top, 5);
         },
         400, 240, [](const Color4B& c) { return c.b == 90 && c.a == 255; }},
        {"translucent draws under the backdrop keep the alpha they leave",
         [](eng::Scene& s) {
             s.addChild(eng::LayerColor::create({31, 31, 31, 255}, 800, 480), -10);
             for (int i = 0; i < 12; ++i) s.addChild(sprite(spot(), 40.0f + 60.0f * i, 240), -5);
             s.addChild(sprite(backdrop(24), 400, 240), 0);
         },
         400, 240, [](const Color4B& c) { return c.b == 90; }},
        {"a backdrop whose fading border comes into view hides nothing",
         [](eng::Scene& s) {
             s.addChild(eng::LayerColor::create({200, 0, 0, 255}, 800, 480), -10);
             auto back = sprite(backdrop(40), 400, 240);
             back->runAction(eng::moveBy(1.0f, {-140, 90}));
             s.addChild(back, 0);
         },
         2, 2, [](const Color4B& c) { return c.r > 100; }},
        {"pictures and fills wholly outside the screen, mirrored or not",
         [](eng::Scene& s) {
             s.addChild(eng::LayerColor::create({31, 31, 31, 255}, 800, 480), -10);
             s.addChild(sprite(spot(), -33, 240), 0);
             auto right = sprite(spot(), 832, 100);
             right->setFlippedX(true);
             s.addChild(right, 0);
             auto below = sprite(spot(), 400, -31.5f);
             s.addChild(below, 0);
             auto fill = eng::LayerColor::create({0, 255, 0, 255}, 100, 100);
             fill->setPosition({-100, 0});
             fill->runAction(eng::moveBy(1.0f, {120, 0}));
             s.addChild(fill, 0);
             auto turning = sprite(spot(), 850, 400);
             turning->setRotation(30.0f);
             s.addChild(turning, 0);
         },
         60, 50, [](const Color4B& c) { return c.g == 255; }},
        {"an additive picture of no alpha adds nothing",
         [](eng::Scene& s) {
             s.addChild(eng::LayerColor::create({31, 31, 31, 255}, 800, 480), -10);
             auto add = sprite(spot(), 400, 240);
             add->setBlendFunc(eng::kBlendAdditive);
             add->setOpacity(0);
             add->runAction(eng::fadeIn(1.0f));
             s.addChild(add, 0);
         },
         400, 240, [](const Color4B& c) { return c.r > 200; }},
        {"a picture let go during the frame is drawn before it goes",
         [](eng::Scene& s) {
             s.addChild(sprite(backdrop(0), 400, 240), -10);
             auto drops = eng::make<DropsItsPicture>();
             drops->picture = textureOf(64, 64, [](int, int) { return Color4B{0, 250, 0, 255}; });
             drops->setPosition({100, 100});
             s.addChild(drops, 0);
         },
         400, 240, [](const Color4B& c) { return c.b == 90; }},
    };
    return table;
}

// The frames of a case, one every 6 ticks for a second, with or without the hidden draws.
std::vector<eng::Image> framesOf(const Case& c, bool skipHidden) {
    std::vector<eng::Image> frames;
    eng::HeadlessHost host;
    EXPECT_TRUE(host.ok()) << host.error();
    auto* sdl = dynamic_cast<eng::platform::SdlRenderer*>(&eng::renderer());
    EXPECT_NE(sdl, nullptr);
    if (sdl == nullptr) return frames;
    sdl->setSkipHiddenDraws(skipHidden);
    auto scene = eng::Scene::create();
    c.build(*scene);
    eng::Director::getInstance().runWithScene(scene);
    for (int i = 0; i < 10; ++i) {
        host.step(6);
        eng::Image shot;
        EXPECT_TRUE(host.screenshot(shot));
        frames.push_back(std::move(shot));
    }
    eng::Director::getInstance().reset();
    return frames;
}

TEST(HiddenDraws, FramesAreTheSameByteForByteAsWithEveryDrawMade) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<eng::Image> skipped = framesOf(c, true);
        const std::vector<eng::Image> all = framesOf(c, false);
        ASSERT_EQ(skipped.size(), all.size());
        ASSERT_FALSE(all.empty());
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(skipped[i].width, all[i].width);
            EXPECT_TRUE(skipped[i].rgba == all[i].rgba) << "frame " << i << " differs";
        }
        const eng::Image& last = all.back();
        const Color4B seen = last.at(static_cast<int>(c.x), static_cast<int>(480 - 1 - c.y));
        EXPECT_TRUE(c.shows(seen)) << "at (" << c.x << ", " << c.y << "): " << int(seen.r) << ","
                                   << int(seen.g) << "," << int(seen.b) << "," << int(seen.a);
    }
}

}  // namespace
}  // namespace enginetest
