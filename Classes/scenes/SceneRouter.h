// The one place that changes scenes: it builds the next scene, asks the host for an interstitial
// advertisement when the way out calls for one, removes the leaving scene's touch and key listeners
// so nothing more reaches it, and hands the new scene to the director. Scenes name where they go;
// they do not include each other.
#pragma once

#include <functional>
#include <memory>

namespace eng {
class Scene;
}  // namespace eng

namespace frontend {
class SceneListeners;
}  // namespace frontend

class SceneRouter {
  public:
    enum class Destination { Title, Select, Fight, Ranking, Replays };
    enum class Advertisement { None, Request };

    // A new engine scene of that kind, set up from the shared game state.
    static std::shared_ptr<eng::Scene> build(Destination to);
    // The first scene of the process.
    static void start(Destination to);
    // Leaves the running scene for `to` at the start of the next tick. `removeListeners` takes
    // the leaving scene's listeners away; it runs after the new scene is built and before the swap.
    static void go(Destination to, const std::function<void()>& removeListeners,
                   Advertisement ad = Advertisement::None);
    static void go(Destination to, frontend::SceneListeners& leaving, Advertisement ad = Advertisement::None);
    // The same through a fade via black of `seconds`.
    static void fadeTo(Destination to, float seconds, frontend::SceneListeners& leaving);
};
