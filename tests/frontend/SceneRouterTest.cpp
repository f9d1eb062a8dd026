// The scene router: each destination is its own scene, the leaving scene's listeners go exactly
// once, and only a way out that asks for it requests an advertisement.
#include "FrontendTestSupport.h"
#include "NativeBridge.h"
#include "SceneFighting.h"
#include "SceneReplays.h"
#include "SceneRouter.h"
#include "SceneSelect.h"
#include "SceneTitle.h"
#include "WebRankingScene.h"

using frontendtest::FrontendTest;
using Destination = SceneRouter::Destination;
using Advertisement = SceneRouter::Advertisement;

namespace {

// Checks the router one route at a time: it starts a scene, asks to go to another and looks at the
// state both before and after the next tick. Each route is a row of parameters run as its own test
// with a fresh fixture. The helper here tells which destination a scene is, by the lookup that
// fits its kind, and answers false for a null fight scene instead of searching it.
bool isScene(eng::Scene* scene, Destination kind) {
    switch (kind) {
        case Destination::Title:
            return SceneTitle::from(scene) != nullptr;
        case Destination::Select:
            return SceneSelect::from(scene) != nullptr;
        case Destination::Fight:
            return scene != nullptr && scene->getChildByTag<SceneFighting>(0) != nullptr;
        case Destination::Ranking:
            return WebRankingScene::from(scene) != nullptr;
        case Destination::Replays:
            return SceneReplays::from(scene) != nullptr;
    }
    // Reached only by a value outside the listed destinations; with no default case, compilers can
    // warn when a new one is not handled.
    return false;
}

struct RouteCase {
    const char* name;
    Destination from, to;
    Advertisement ad;
};

// GoogleTest finds this by argument lookup and prints the route's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneRoutes : public FrontendTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(SceneRoutes, TheNextTickRunsTheDestinationAfterTheLeavingListenersWentOnce) {
    const RouteCase& c = GetParam();
    SceneRouter::start(c.from);
    // The started scene becomes the running one only with a tick.
    ticks(1);
    eng::Scene* leaving = running();
    ASSERT_TRUE(isScene(leaving, c.from));
    const int adsBefore = platform::NativeBridge::requestCount();
    int removals = 0;
    // The callback stands in for the leaving scene's listener removal. It must have run by the
    // time go returns, as the count is checked before any tick.
    SceneRouter::go(
        c.to, [&] { ++removals; }, c.ad);
    EXPECT_EQ(removals, 1);
    // Only a route that asks for an advertisement may raise the count, and by exactly one.
    EXPECT_EQ(platform::NativeBridge::requestCount(), adsBefore + (c.ad == Advertisement::Request ? 1 : 0));
    EXPECT_EQ(running(), leaving) << "the swap waits for the next tick";
    ticks(1);
    EXPECT_TRUE(isScene(running(), c.to));
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation. Only the way from the fight to the title requests an advertisement.
INSTANTIATE_TEST_SUITE_P(
    Router, SceneRoutes,
    ::testing::Values(
        RouteCase{"TitleToSelect", Destination::Title, Destination::Select, Advertisement::None},
        RouteCase{"TitleToRanking", Destination::Title, Destination::Ranking, Advertisement::None},
        RouteCase{"TitleToReplays", Destination::Title, Destination::Replays, Advertisement::None},
        RouteCase{"SelectToFight", Destination::Select, Destination::Fight, Advertisement::None},
        RouteCase{"FightToTitleWithAdvertisement", Destination::Fight, Destination::Title,
                  Advertisement::Request}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

}  // namespace
