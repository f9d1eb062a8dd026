// A small scene that shows the engine at work until the game's own scenes exist: the ring picture,
// a framed board with a label, and a sprite in endless motion. Missing pictures show placeholders.
#include "eng/Actions.h"
#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/Node.h"
#include "eng/Sprite.h"

namespace eng {

std::shared_ptr<Scene> makeDemoScene() {
    auto scene = Scene::create();
    const Size visible = Director::getInstance().getVisibleSize();
    const Vec2 centre{visible.width / 2, visible.height / 2};

    scene->addChild(LayerColor::create({31, 31, 31, 255}, visible.width, visible.height), 0, 0);

    auto ring = Sprite::create("octagon.png");
    ring->setPosition(centre.x, centre.y - 40);
    const Size ringSize = ring->getContentSize();
    if (ringSize.width > 0) ring->setScale(std::min(1.0f, visible.width / ringSize.width));
    scene->addChild(ring, 1, 1);

    auto board = NineSlice::createWhole("frame_black.png", 10);
    board->setContentSize({420, 90});
    board->setPosition(centre.x, visible.height - 80);
    scene->addChild(board, 2, 2);

    auto title = Label::createWithTTF("Zarvok engine demo", "fonts/Coda-Heavy.ttf", 32);
    title->setTextColor({255, 185, 0, 255});
    title->enableShadow({0, 0, 0, 200}, {2, -2}, 2);
    title->setPosition(210, 45);
    board->addChild(title, 1, 1);

    // A marker that walks across the ring and back, easing at both ends.
    auto marker = Sprite::create();
    marker->setTextureRect(Rect(0, 0, 40, 40));
    marker->setColor({255, 185, 0});
    marker->setPosition(centre.x - 200, 90);
    marker->setRotation(45);
    scene->addChild(marker, 3, 3);
    marker->runAction(repeatForever(
        sequence({easeInOut(moveBy(1.5f, {400, 0}), 2.0f), easeInOut(moveBy(1.5f, {-400, 0}), 2.0f)})));

    auto hint = Label::createWithSystemFont("Esc: back   F2: menu", "Arial", 18);
    hint->setPosition(centre.x, 24);
    scene->addChild(hint, 4, 4);
    hint->runAction(repeatForever(sequence({fadeTo(1.0f, 90), fadeTo(1.0f, 255)})));
    return scene;
}

}  // namespace eng
