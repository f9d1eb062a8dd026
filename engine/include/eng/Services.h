// The one way to install the engine's process-wide services (platform, audio, clock, random
// generator, asset search paths, settings store, credentials, renderer, text rasterizer) and to
// put them back. Hosts and test fixtures hold a scope for as long as their services should stay:
//
//     eng::PlatformScope services;                 // the desktop platform (eng/PlatformScope.h)
//     services.clock(std::make_unique<eng::TickClock>(eng::WallTime{1700000000, 0}))
//         .audio(std::make_unique<eng::NullAudio>())
//         .settings(std::make_unique<eng::Settings>(path));
//     ...                                          // at the end of the scope everything is as before
//
// Each setter installs at once and, the first time a slot is set in this scope, keeps what was
// there; the destructor puts those back in the reverse order of setting. Passing nullptr installs
// the slot's own default (see each service's header). Scopes nest like any other RAII object;
// they are not copied or moved. The bare scope installs no platform: code that needs no picture
// decoding or fonts (the model, the match and their tests) links no platform library.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {

class Audio;
class Clock;
class Credentials;
class PlatformServices;
class Random;
class Renderer;
class Settings;
class TextRasterizer;

class ServiceScope {
  public:
    // Installs nothing yet; each setter below installs one slot.
    ServiceScope();
    virtual ~ServiceScope();
    ServiceScope(const ServiceScope&) = delete;
    ServiceScope& operator=(const ServiceScope&) = delete;

    // Also starts a text rasterizer of the new platform (a rasterizer keeps the faces it opened).
    ServiceScope& platform(std::unique_ptr<PlatformServices> p);
    ServiceScope& audio(std::unique_ptr<Audio> a);
    ServiceScope& clock(std::unique_ptr<Clock> c);
    ServiceScope& random(std::unique_ptr<Random> r);
    // Replaces the asset search paths (tried in order).
    ServiceScope& searchPaths(const std::vector<std::string>& dirs);
    ServiceScope& settings(std::unique_ptr<Settings> s);
    ServiceScope& credentials(std::unique_ptr<Credentials> c);
    ServiceScope& renderer(std::unique_ptr<Renderer> r);
    ServiceScope& textRasterizer(std::unique_ptr<TextRasterizer> t);

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

}  // namespace eng
