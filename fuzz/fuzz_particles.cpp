// Fuzz target: a particle description read as the fight reads one, then an emitter made from it
// run for two seconds and drawn.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "eng/Files.h"
#include "eng/Particles.h"
#include "eng/Platform.h"
#include "eng/Renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::QuietEngine engine;
    // A static initialiser runs once per process, so later inputs don't add the same search paths
    // again. The scratch folder is registered so that the bare name "fuzz.plist" resolves below.
    static const bool setUp = [] {
        eng::setRenderer(eng::makeNullRenderer());
        eng::files().addSearchPath(fuzzsupport::scratchDir().string());
        eng::files().addSearchPath(ZARVOK_FUZZ_RESOURCES);
        return true;
    }();
    (void)setUp;
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the load reads them; truncation drops the tail of a longer previous input.
    std::ofstream(fuzzsupport::scratchDir() / "fuzz.plist", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    eng::ParticleConfig config;
    if (eng::loadParticleConfig("fuzz.plist", config) &&
        (config.maxParticles < 0 || config.maxParticles > eng::kMaxParticles))
        __builtin_trap();
    // Made from the file name, not from `config`, and also when the load above returned false.
    const auto system = eng::ParticleSystem::create("fuzz.plist");
    for (int tick = 0; tick < 120; ++tick) system->update(1.0f / 60);
    if (system->particleCount() > static_cast<std::size_t>(eng::kMaxParticles)) __builtin_trap();
    system->draw(eng::renderer(), eng::Affine{}, 255);
    return 0;
}
