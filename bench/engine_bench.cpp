// Benchmarks of the engine layer: a headless frame of the demo scene, logic ticks with many running
// actions, and touch dispatch through many scene-graph listeners.
#include <benchmark/benchmark.h>

#include "eng/Actions.h"
#include "eng/Director.h"
#include "eng/Host.h"
#include "eng/Sprite.h"

namespace eng {
std::shared_ptr<Scene> makeDemoScene();
}

namespace {

// One headless frame (tick and software draw) of the demo scene at 800 x 480.
void BM_HeadlessDemoFrame(benchmark::State& state) {
    eng::HeadlessHost host;
    eng::Director::getInstance().runWithScene(eng::makeDemoScene());
    host.step(2);  // textures and label pictures are made on the first draw
    for (auto _ : state) host.step();
}
BENCHMARK(BM_HeadlessDemoFrame)->Unit(benchmark::kMillisecond);

// One logic tick with N sprites, each running an endless eased sequence.
void BM_TickWithActions(benchmark::State& state) {
    eng::Director::getInstance().reset();
    auto scene = eng::Scene::create();
    eng::Director::getInstance().runWithScene(scene);
    for (int i = 0; i < state.range(0); ++i) {
        auto s = eng::Sprite::create();
        s->setTextureRect(eng::Rect(0, 0, 10, 10));
        scene->addChild(s);
        s->runAction(eng::repeatForever(eng::sequence({eng::easeInOut(eng::moveBy(0.5f, {10, 0}), 2.0f),
                                                       eng::fadeTo(0.25f, 10), eng::fadeTo(0.25f, 255)})));
    }
    for (auto _ : state) eng::Director::getInstance().tick();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    eng::Director::getInstance().reset();
}
BENCHMARK(BM_TickWithActions)->Arg(100)->Arg(1000);

// A touch down and up through N scene-graph listeners that all decline.
void BM_TouchDispatch(benchmark::State& state) {
    eng::Director::getInstance().reset();
    auto scene = eng::Scene::create();
    eng::Director::getInstance().runWithScene(scene);
    auto& dispatcher = eng::Director::getInstance().getEventDispatcher();
    for (int i = 0; i < state.range(0); ++i) {
        auto n = eng::Node::create();
        scene->addChild(n, i % 7);
        auto l = eng::TouchListener::create();
        l->onTouchBegan = [](const eng::Touch&) { return false; };
        dispatcher.addListenerWithSceneGraphPriority(l, n.get());
    }
    for (auto _ : state) {
        dispatcher.touchDown(0, {100, 100});
        dispatcher.touchUp(0, {100, 100});
    }
    eng::Director::getInstance().reset();
}
BENCHMARK(BM_TouchDispatch)->Arg(20)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
