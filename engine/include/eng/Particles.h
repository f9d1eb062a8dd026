// Particle emitters read from particle description files in the common property-list (plist) format
// of 2-D particle effects (keys such as "duration", "maxParticles", "angle", "angleVariance", "speed",
// "gravityx", "particleLifespan", "startParticleSize", "startColorRed", "blendFuncSource",
// "textureFileName"). Gravity mode is supported; radial mode may be read and ignored.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "eng/Node.h"

namespace eng {

class Texture;

struct ParticleConfig {
    float duration = -1;  // seconds, -1 = endless
    int maxParticles = 100;
    float emissionRate = 0;               // per second; 0 in the file means maxParticles / life
    float angle = 90, angleVariance = 0;  // degrees, counter-clockwise from +x
    float speed = 0, speedVariance = 0;
    Vec2 gravity;
    Vec2 sourcePositionVariance;
    float life = 1, lifeVariance = 0;
    float startSize = 10, startSizeVariance = 0, endSize = -1, endSizeVariance = 0;  // -1: same as start
    float startSpin = 0, startSpinVariance = 0, endSpin = 0, endSpinVariance = 0;
    float radialAccel = 0, radialAccelVariance = 0, tangentialAccel = 0, tangentialAccelVariance = 0;
    float startColor[4] = {1, 1, 1, 1}, startColorVariance[4] = {0, 0, 0, 0};
    float endColor[4] = {1, 1, 1, 0}, endColorVariance[4] = {0, 0, 0, 0};
    BlendFunc blend = kBlendAlpha;
    // Asset name of the particle picture: the file's "textureFileName" resolved against the plist's
    // folder. Empty: untextured squares of the particle colour.
    std::string textureFileName;
};

// The most particles one emitter keeps: a description asking for more gets this many.
inline constexpr int kMaxParticles = 10000;

// Reads a plist into `out`; false (and `out` untouched) when the file is missing or malformed, with
// one log line. Keys missing from the file keep the defaults above, and so do numbers that are not
// finite (inf, nan, 1e99); maxParticles is clamped to 0..kMaxParticles and the blend factors to
// 0..65535 before they become integers.
bool loadParticleConfig(const std::string& assetName, ParticleConfig& out);

class ParticleSystem : public Node {
  public:
    explicit ParticleSystem(ParticleConfig config);
    // Created stopped: no particle is emitted until resetSystem(). A missing file gives an empty
    // emitter (one log line).
    static std::shared_ptr<ParticleSystem> create(const std::string& plistAssetName);

    void setAngle(float degrees) { config_.angle = degrees; }
    float getAngle() const { return config_.angle; }
    // Restarts the burst: clears live particles and emits again for `duration`.
    void resetSystem();
    // Stops emitting; live particles finish their lives.
    void stopSystem();
    bool isActive() const { return active_; }
    std::size_t particleCount() const { return particles_.size(); }
    const ParticleConfig& config() const { return config_; }

    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) override;
    void onEnter() override;

  private:
    struct Particle {
        Vec2 pos, dir;
        float radialAccel, tangentialAccel;
        float size, deltaSize, rotation, deltaRotation;
        float color[4], deltaColor[4];
        float timeToLive;
    };
    ParticleConfig config_;
    std::shared_ptr<Texture> texture_;
    std::vector<Particle> particles_;
    bool active_ = false;
    float elapsed_ = 0;
    float emitCounter_ = 0;
    // Private generator for the variances (never the game's eng::random()), fixed seed so that the
    // same ticks give the same particles.
    std::uint32_t rngState_ = 0x9E3779B9u;
    float randomMinus1To1();
    void addParticle();
};

}  // namespace eng
