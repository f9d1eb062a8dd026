// The ranking scene of this build: the header with "Web Ranking" and "Back", and a board saying
// that the online ranking is not available in this build. "Back" and the back key return to the
// title through a one-second fade.
#pragma once

#include <memory>

#include "SceneListeners.h"
#include "eng/Input.h"
#include "eng/Node.h"
#include "eng/Types.h"

class WebRankingScene : public eng::Node {
  public:
    // A new engine scene holding a freshly set-up WebRankingScene (tag 0, z 0).
    static std::shared_ptr<eng::Scene> createScene();
    static WebRankingScene* from(eng::Scene* scene);

    WebRankingScene();
    ~WebRankingScene() override;

    static constexpr int kBackgroundTag = 1;
    static constexpr int kEmblemTag = 2;
    static constexpr int kHeaderTag = 4;
    static constexpr int kTitleTag = 5;
    static constexpr int kBackTag = 6;
    static constexpr int kNoticeTag = 7;
    static constexpr float kFadeSeconds = 1.0f;
    static const char* const kNoticeText;

    bool onTouchBegan(const eng::Touch& touch);
    void onKeyReleased(eng::KeyCode key);
    // Removes both listeners and returns to the title scene through the fade.
    void backTitleScene();

  private:
    void setUp();

    frontend::SceneListeners listeners_;
};
