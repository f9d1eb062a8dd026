// Particle emitters in gravity mode: emission at a steady rate for a duration, each particle
// moving under gravity and radial / tangential acceleration while its size, spin and colour move
// from start to end values over its life. Drawn as textured squares in one batch.
#include "eng/Particles.h"

#include <algorithm>
#include <cmath>

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/Sprite.h"

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979323846f;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

ParticleSystem::ParticleSystem(ParticleConfig config) : config_(std::move(config)) {
    setAnchorDefault({0.5f, 0.5f});
    if (!config_.textureFileName.empty()) {
        texture_ = Director::getInstance().getTextureCache().addImage(config_.textureFileName);
    }
    // A negative count cast to size_t would ask for an enormous block. Reserving the full count
    // lets update emit without reallocating, since it never goes past that limit.
    particles_.reserve(static_cast<std::size_t>(std::max(0, config_.maxParticles)));
}

std::shared_ptr<ParticleSystem> ParticleSystem::create(const std::string& plistAssetName) {
    ParticleConfig config;
    // A failed load still yields a usable node: with a limit of 0, update never emits and draw
    // returns at once.
    if (!loadParticleConfig(plistAssetName, config)) config.maxParticles = 0;  // an empty emitter
    return make<ParticleSystem>(std::move(config));
}

// Advances the state and scales it from the 32-bit range to about -1 to 1. State 1 becomes 270369,
// which gives about -0.99987. A state of 0 would stay 0 for good, so it must start nonzero.
float ParticleSystem::randomMinus1To1() {
    // xorshift32: cheap, and separate from the game's generator.
    rngState_ ^= rngState_ << 13;
    rngState_ ^= rngState_ >> 17;
    rngState_ ^= rngState_ << 5;
    return static_cast<float>(rngState_) / 2147483647.5f - 1.0f;
}

// Drops the live particles and restarts the emission clock. The random state carries on, so a
// restarted effect does not repeat the same particles.
void ParticleSystem::resetSystem() {
    particles_.clear();
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
}

// Ends emission only; particles already alive keep moving in update until their time runs out.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// Creates one particle in the emitter's own coordinates. Each varied property is its base plus its
// variance times a fresh random factor, so an angle of 90 with variance 10 falls between 80 and
// 100.
void ParticleSystem::addParticle() {
    const ParticleConfig& c = config_;
    Particle p{};
    p.timeToLive = std::max(0.0f, c.life + c.lifeVariance * randomMinus1To1());
    p.pos = {c.sourcePositionVariance.x * randomMinus1To1(), c.sourcePositionVariance.y * randomMinus1To1()};
    // The rates below divide by the life, which may be 0. Such a particle is removed in the same
    // update that emitted it.
    const float life = std::max(p.timeToLive, 1e-6f);
    for (int i = 0; i < 4; ++i) {
        const float start = clamp01(c.startColor[i] + c.startColorVariance[i] * randomMinus1To1());
        const float end = clamp01(c.endColor[i] + c.endColorVariance[i] * randomMinus1To1());
        p.color[i] = start;
        // Change per second: going from 1 to 0 over 2 seconds gives -0.5.
        p.deltaColor[i] = (end - start) / life;
    }
    p.size = std::max(0.0f, c.startSize + c.startSizeVariance * randomMinus1To1());
    // The configured value is tested before variance is applied, so a negative end size always
    // means a constant size.
    if (c.endSize < 0) {
        p.deltaSize = 0;
    } else {
        const float end = std::max(0.0f, c.endSize + c.endSizeVariance * randomMinus1To1());
        p.deltaSize = (end - p.size) / life;
    }
    p.rotation = c.startSpin + c.startSpinVariance * randomMinus1To1();
    const float endSpin = c.endSpin + c.endSpinVariance * randomMinus1To1();
    p.deltaRotation = (endSpin - p.rotation) / life;
    const float a = (c.angle + c.angleVariance * randomMinus1To1()) * kPi / 180.0f;
    const float speed = c.speed + c.speedVariance * randomMinus1To1();
    // A variance larger than the speed can make it negative, which sends the particle the opposite
    // way.
    p.dir = {std::cos(a) * speed, std::sin(a) * speed};
    p.radialAccel = c.radialAccel + c.radialAccelVariance * randomMinus1To1();
    p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVariance * randomMinus1To1();
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    const auto max = static_cast<std::size_t>(std::max(0, config_.maxParticles));
    if (active_) {
        // Without a set rate, the limit is spread over one lifespan: 100 particles living 2
        // seconds give 50 per second, about enough to keep the emitter full.
        const float rate = config_.emissionRate > 0 ? config_.emissionRate
                           : config_.life > 0       ? static_cast<float>(max) / config_.life
                                                    : 0.0f;
        // While the emitter is full, no time is added to the counter, so freed places are not
        // filled by a burst for the whole wait.
        if (rate > 0 && particles_.size() < max) {
            const float interval = 1.0f / rate;
            emitCounter_ += dt;
            // The unused remainder carries over to the next update. At 50 per second and a dt of
            // 0.05, two particles are emitted and about 0.01 seconds remain.
            while (particles_.size() < max && emitCounter_ >= interval) {
                addParticle();
                emitCounter_ -= interval;
            }
        }
        elapsed_ += dt;
        // A negative duration emits forever. The check comes after emission, so a duration of 0
        // still gets one update's worth.
        if (config_.duration >= 0 && elapsed_ >= config_.duration) stopSystem();
    }

    // Particles emitted just above are also aged and moved by the full dt.
    for (auto& p : particles_) {
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) continue;
        Vec2 radial;
        const float len = std::sqrt(p.pos.x * p.pos.x + p.pos.y * p.pos.y);
        // A particle exactly on the emitter has no outward direction, and dividing by its zero
        // distance would give NaN.
        if (len > 0) radial = {p.pos.x / len, p.pos.y / len};
        // The outward direction turned a quarter counterclockwise: (1, 0) becomes (0, 1).
        const Vec2 tangential{-radial.y * p.tangentialAccel, radial.x * p.tangentialAccel};
        const Vec2 accel = radial * p.radialAccel + tangential + config_.gravity;
        p.dir = p.dir + accel * dt;
        // Uses the velocity just updated, so swapping these two steps would change the paths.
        p.pos = p.pos + p.dir * dt;
        for (int i = 0; i < 4; ++i) p.color[i] = clamp01(p.color[i] + p.deltaColor[i] * dt);
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
    }
    // remove_if keeps the survivors in order, so older particles are still drawn beneath newer
    // ones.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.timeToLive <= 0; }),
                     particles_.end());
}

void ParticleSystem::draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) {
    if (particles_.empty()) return;
    std::vector<Vertex> vertices;
    vertices.reserve(particles_.size() * 6);
    const float opacity = displayedOpacity / 255.0f;
    for (const auto& p : particles_) {
        const float half = p.size / 2;
        // Spin is clockwise on the screen, like node rotation.
        const float r = -p.rotation * kPi / 180.0f;
        const float cr = std::cos(r), sr = std::sin(r);
        // Turns the corner about the particle's centre first, then moves it to the particle's
        // position, and last applies the node's transform.
        const auto corner = [&](float x, float y) {
            return nodeToWorld.apply({p.pos.x + x * cr - y * sr, p.pos.y + x * sr + y * cr});
        };
        // The channels were clamped to 0..1, so the rounded values fit a byte. Node opacity scales
        // alpha alone: alpha 0.5 at opacity 128 gives 64.
        const Color4B color{static_cast<std::uint8_t>(std::lround(p.color[0] * 255)),
                            static_cast<std::uint8_t>(std::lround(p.color[1] * 255)),
                            static_cast<std::uint8_t>(std::lround(p.color[2] * 255)),
                            static_cast<std::uint8_t>(std::lround(p.color[3] * opacity * 255))};
        // uv: v grows downward, so the top edge (y = +half) has v = 0.
        const Vertex bl{corner(-half, -half), {0, 1}, color};
        const Vertex br{corner(half, -half), {1, 1}, color};
        const Vertex tl{corner(-half, half), {0, 0}, color};
        const Vertex tr{corner(half, half), {1, 0}, color};
        // Two triangles sharing the diagonal from bottom left to top right, hence six vertices per
        // particle.
        vertices.insert(vertices.end(), {bl, br, tr, bl, tr, tl});
    }
    renderer.drawTriangles(texture_.get(), vertices.data(), vertices.size(), config_.blend);
}

}  // namespace eng
