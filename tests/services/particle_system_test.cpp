// Particle emitters in a running scene: created stopped, bursts on reset for their duration,
// motion under gravity in the emission direction, colour over life, drawing, and a generator of
// their own that leaves the game's random sequence alone.
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingRenderer.h"
#include "TestSupport.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Particles.h"
#include "eng/Random.h"
#include "eng/PlatformScope.h"

namespace {

using testsupport::RecordingRenderer;

// One particle per tick, no variances, no gravity: every number in a case is predictable.
eng::ParticleConfig plainConfig() {
    eng::ParticleConfig c;
    c.duration = -1;
    c.maxParticles = 100;
    // A tick is 1/60 s, so 60 per second gives one new particle per tick. A life of 10 s lasts 600
    // ticks, longer than the cases that keep it run, so their counts equal the ticks since the
    // reset until maxParticles is reached.
    c.emissionRate = 60;
    c.angle = 0;
    c.speed = 0;
    c.life = 10;
    c.startSize = 8;
    c.endSize = -1;
    c.startColor[0] = c.startColor[1] = c.startColor[2] = c.startColor[3] = 1;
    c.endColor[0] = c.endColor[1] = c.endColor[2] = c.endColor[3] = 1;
    return c;
}

class ParticleSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        director().reset();
        services_.renderer(std::make_unique<RecordingRenderer>(&journal_));
        scene_ = eng::Scene::create();
        director().runWithScene(scene_);
        // This tick is spent before a case adds its emitter, so counts start from the case's own
        // first tick.
        director().tick();
    }
    void TearDown() override { director().reset(); }
    static eng::Director& director() { return eng::Director::getInstance(); }
    std::shared_ptr<eng::ParticleSystem> add(const eng::ParticleConfig& c, eng::Vec2 at = {}) {
        auto e = eng::make<eng::ParticleSystem>(c);
        e->setPosition(at);
        scene_->addChild(e);
        return e;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) director().tick();
    }
    // Centres of the drawn particles (the mean of each particle's six vertices).
    std::vector<eng::Vec2> drawnCentres() {
        journal_.clear();
        director().drawScene();
        std::vector<eng::Vec2> out;
        for (const auto& t : journal_.triangles) {
            // Six vertices are two triangles that share a diagonal, so two opposite corners are
            // counted twice. Their mean is the centre as well, which keeps the result right: for
            // corners at x = 0 and 8 the sum is 0 + 8 + 8 + 0 + 8 + 0 = 24, and 24 / 6 = 4.
            for (std::size_t i = 0; i + 6 <= t.vertices.size(); i += 6) {
                eng::Vec2 sum;
                for (std::size_t k = 0; k < 6; ++k) sum = sum + t.vertices[i + k].position;
                out.push_back(sum * (1.0f / 6));
            }
        }
        return out;
    }

    // The recording renderer is given a plain pointer to this journal. Members are destroyed in
    // reverse order, so declaring the journal before services_ keeps it alive until the scope has
    // ended.
    RecordingRenderer::Journal journal_;
    std::shared_ptr<eng::Scene> scene_;
    eng::PlatformScope services_;  // the recording renderer, until the case ends
};

TEST_F(ParticleSystemTest, IsCreatedStoppedAndEmitsOnlyAfterReset) {
    auto e = add(plainConfig());
    ticks(30);
    EXPECT_FALSE(e->isActive());
    EXPECT_EQ(e->particleCount(), 0u);
    EXPECT_TRUE(drawnCentres().empty());
    e->resetSystem();
    ticks(5);
    EXPECT_TRUE(e->isActive());
    EXPECT_EQ(e->particleCount(), 5u);
}

TEST_F(ParticleSystemTest, ABurstLastsItsDurationAndItsParticlesTheirLife) {
    eng::ParticleConfig c = plainConfig();
    c.duration = 0.5f;
    c.life = 0.3f;
    auto e = add(c);
    e->resetSystem();
    ticks(15);  // a quarter second: nothing has died yet
    EXPECT_EQ(e->particleCount(), 15u);
    EXPECT_TRUE(e->isActive());
    // 32 ticks in all are past the 30 of the burst, with two to spare for rounding. A life of 0.3
    // s is 18 ticks, so the later particles are still alive here, and the next 20 ticks outlast
    // them.
    ticks(17);
    EXPECT_FALSE(e->isActive());
    EXPECT_GT(e->particleCount(), 0u);
    ticks(20);
    EXPECT_EQ(e->particleCount(), 0u);
    // Reset starts a new burst.
    e->resetSystem();
    ticks(3);
    // New particles show that reset also sets the burst's elapsed time back; otherwise the half
    // second would already be used up.
    EXPECT_EQ(e->particleCount(), 3u);
}

TEST_F(ParticleSystemTest, ResetClearsLiveParticlesAndStopLetsThemFinish) {
    auto e = add(plainConfig());
    e->resetSystem();
    ticks(10);
    e->resetSystem();
    // Checked before another tick: the ten particles go in resetSystem itself, not at the next
    // update.
    EXPECT_EQ(e->particleCount(), 0u);
    ticks(4);
    e->stopSystem();
    ticks(10);
    EXPECT_EQ(e->particleCount(), 4u);
}

TEST_F(ParticleSystemTest, NeverHoldsMoreThanMaxParticles) {
    eng::ParticleConfig c = plainConfig();
    c.maxParticles = 7;
    c.emissionRate = 600;
    auto e = add(c);
    e->resetSystem();
    ticks(20);
    // Ten particles are due on each tick, so the limit of 7 is met on the first one. None dies
    // within 20 ticks, so the limit has to hold through the rest.
    EXPECT_EQ(e->particleCount(), 7u);
}

TEST_F(ParticleSystemTest, ARateOfZeroMeansMaxParticlesOverTheirLife) {
    eng::ParticleConfig c = plainConfig();
    c.emissionRate = 0;
    c.maxParticles = 30;
    c.life = 0.5f;  // 60 per second
    auto e = add(c);
    e->resetSystem();
    ticks(10);
    EXPECT_EQ(e->particleCount(), 10u);
}

TEST_F(ParticleSystemTest, ParticlesMoveAlongTheAngleFromTheEmitterPosition) {
    struct Case {
        float angle;
        eng::Vec2 direction;
    };
    const Case cases[] = {
        {0, {1, 0}}, {90, {0, 1}}, {180, {-1, 0}}, {270, {0, -1}}, {175, {-0.996f, 0.087f}}};
    for (const auto& c : cases) {
        eng::ParticleConfig config = plainConfig();
        config.speed = 120;
        config.maxParticles = 1;
        auto e = add(config, {200, 100});
        // The config keeps angle 0 and the node's angle is changed afterwards, so the case fails
        // if emission still uses the config's value. Angles run counterclockwise from the positive
        // x axis. Speed 120 for 31 / 60 s gives the 62 units checked below.
        e->setAngle(c.angle);
        EXPECT_FLOAT_EQ(e->getAngle(), c.angle);
        e->resetSystem();
        ticks(31);  // emitted on the first tick and moved on each: 31 / 60 s of flight
        const auto centres = drawnCentres();
        ASSERT_EQ(centres.size(), 1u) << c.angle;
        EXPECT_NEAR(centres[0].x, 200 + 62 * c.direction.x, 0.5) << c.angle;
        EXPECT_NEAR(centres[0].y, 100 + 62 * c.direction.y, 0.5) << c.angle;
        // Without this the emitter's particle would still be drawn in the next case, and the check
        // for exactly one centre would fail.
        e->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, GravityBendsThePath) {
    eng::ParticleConfig c = plainConfig();
    c.maxParticles = 1;
    c.gravity = {0, -120};
    auto e = add(c);
    e->resetSystem();
    ticks(61);
    // Stepwise integration: the velocity grows by g/60 each tick before the move, 61 moves.
    const double expected = -120.0 / 3600.0 * (61.0 * 62.0 / 2.0);
    const auto centres = drawnCentres();
    ASSERT_EQ(centres.size(), 1u);
    // The sum is 1891 / 30, about -63.03. The closed form g * t * t / 2 gives about -62.02, and
    // moving before the velocity grows gives -61, so the tolerance of 0.5 tells the order of the
    // two steps apart.
    EXPECT_NEAR(centres[0].y, expected, 0.5);
    EXPECT_NEAR(centres[0].x, 0, 1e-3);
}

TEST_F(ParticleSystemTest, ColourAndSizeMoveFromStartToEndOverTheLife) {
    eng::ParticleConfig c = plainConfig();
    c.maxParticles = 1;
    c.life = 1;
    c.startColor[0] = 1, c.startColor[1] = 0, c.startColor[2] = 0, c.startColor[3] = 1;
    c.endColor[0] = 0, c.endColor[1] = 0, c.endColor[2] = 1, c.endColor[3] = 0;
    c.startSize = 20;
    c.endSize = 10;
    c.blend = eng::kBlendAdditive;
    auto e = add(c);
    e->resetSystem();
    ticks(31);  // 31 / 60 of the life
    journal_.clear();
    director().drawScene();
    ASSERT_EQ(journal_.triangles.size(), 1u);
    const auto& t = journal_.triangles[0];
    EXPECT_EQ(t.blend, eng::kBlendAdditive);
    ASSERT_EQ(t.vertices.size(), 6u);
    const eng::Color4B color = t.vertices[0].color;
    // At 31 / 60 of the life, red and alpha have fallen from 1 to 0.483, which is 123 of 255, and
    // blue has risen to 0.517, which is 132. The width checked below follows the same fraction: 20
    // - 5.17 = 14.83.
    EXPECT_NEAR(color.r, 123, 1);
    EXPECT_EQ(color.g, 0);
    EXPECT_NEAR(color.b, 132, 1);
    EXPECT_NEAR(color.a, 123, 1);
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& v : t.vertices) {
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
    }
    EXPECT_NEAR(maxX - minX, 20 - 10 * 31 / 60.0, 0.1);

    // The node's displayed opacity scales the particles' alpha.
    e->setOpacity(0);
    journal_.clear();
    director().drawScene();
    // No tick lies between the two draws, so only the opacity differs. A fully transparent
    // particle is still sent to the renderer.
    ASSERT_EQ(journal_.triangles.size(), 1u);
    EXPECT_EQ(journal_.triangles[0].vertices[0].color.a, 0);
}

TEST_F(ParticleSystemTest, VariancesUseAGeneratorOfTheirOwnAndRepeatExactly) {
    eng::ParticleConfig c = plainConfig();
    c.angleVariance = 180;
    c.speed = 100;
    c.speedVariance = 50;
    c.lifeVariance = 2;
    c.sourcePositionVariance = {10, 10};
    eng::random().seed(1234);
    eng::Lcg48 reference;
    reference.seed(1234);
    // Shows that the two generators start in step. If an emitter drew even one number from
    // eng::random(), the same comparison at the end of the case would fail.
    EXPECT_EQ(eng::random().next(), reference.next());

    auto first = add(c);
    auto second = add(c);
    first->resetSystem();
    second->resetSystem();
    ticks(20);
    const auto centres = drawnCentres();
    // Two emitters with 20 particles each. The shortest life is 10 - 2 = 8 s, so none has died,
    // and the emitters are drawn one after the other, which makes i and 20 + i a pair.
    ASSERT_EQ(centres.size(), 40u);
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < 20; ++i) {
        // Both emitters drew the same numbers: their particles coincide pairwise.
        EXPECT_NEAR(centres[i].x, centres[20 + i].x, 1e-4);
        EXPECT_NEAR(centres[i].y, centres[20 + i].y, 1e-4);
        // Compares neighbours from the second particle on, 19 comparisons in all. The bound of
        // more than 15 leaves room for a few that happen to land at nearly the same x.
        distinct += i > 0 && std::fabs(centres[i].x - centres[i - 1].x) > 1e-3 ? 1 : 0;
    }
    EXPECT_GT(distinct, 15u);  // the variances did vary the particles
    EXPECT_EQ(eng::random().next(), reference.next());
}

TEST_F(ParticleSystemTest, LoadsItsPictureThroughTheTextureCacheBesideTheDescription) {
    const auto saved = eng::files().searchPaths();
    eng::files().clearSearchPaths();
    eng::files().addSearchPath(ZARVOK_SERVICES_FIXTURES);
    testsupport::LogRecorder logs;
    auto e = eng::ParticleSystem::create("particles/full.plist");
    scene_->addChild(e);
    EXPECT_EQ(e->config().maxParticles, 20);
    EXPECT_FALSE(e->isActive());
    e->resetSystem();
    ticks(2);
    journal_.clear();
    director().drawScene();
    ASSERT_EQ(journal_.triangles.size(), 1u);
    const auto cached = director().getTextureCache().get("particles/img/dot.png");
    ASSERT_NE(cached, nullptr);
    // The cache key is the description's folder joined with the picture's relative name. Comparing
    // addresses shows that the emitter draws with the cached texture itself and not with a second
    // copy.
    EXPECT_EQ(journal_.triangles[0].texture, cached.get());

    // A description that is not there gives an emitter that never emits.
    auto empty = eng::ParticleSystem::create("particles/none.plist");
    scene_->addChild(empty);
    empty->resetSystem();
    ticks(10);
    EXPECT_EQ(empty->particleCount(), 0u);
    // The failure is logged once, at creation or reset at the latest, and not again on each of the
    // ten ticks.
    EXPECT_EQ(logs.countContaining("particles/none.plist"), 1u);
    eng::files().clearSearchPaths();
    for (const auto& p : saved) eng::files().addSearchPath(p);
}

}  // namespace
