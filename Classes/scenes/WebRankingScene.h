// The web ranking: a header with "Web Ranking" and "Back" over a scrolling table of the online
// ranking, one row per entry, the player's own rows in red. The ranking is fetched when the scene
// opens; offline, a board says so. Back, the offline board's OK and the back key return to the
// title through a one-second fade.
#pragma once

#include <memory>
#include <string>

#include "SceneListeners.h"
#include "eng/Input.h"
#include "eng/Node.h"
#include "eng/TableView.h"
#include "eng/Types.h"

namespace eng {
struct HttpResponse;
}

class WebRankingScene : public eng::Node, public eng::TableViewDataSource, public eng::TableViewDelegate {
  public:
    // A new engine scene holding a freshly set-up WebRankingScene (tag 0, z 0).
    static std::shared_ptr<eng::Scene> createScene();
    static WebRankingScene* from(eng::Scene* scene);

    WebRankingScene();
    ~WebRankingScene() override;

    static constexpr int kBackgroundTag = 1;
    static constexpr int kEmblemTag = 2;
    static constexpr int kTableTag = 3;
    static constexpr int kHeaderTag = 4;
    static constexpr int kTitleTag = 5;
    static constexpr int kBackTag = 6;
    static constexpr int kOfflineTag = 7;
    static constexpr int kRowBackgroundTag = 100;
    // Tags of a row's four texts (the separator has none).
    static constexpr int kRankTag = 101;
    static constexpr int kNameTag = 102;
    static constexpr int kScoreTag = 103;
    static constexpr int kDateTag = 104;
    static constexpr int kVerifiedTag = 105;    // the mark of a verified run
    static constexpr int kUnverifiedTag = 106;  // the mark of a run whose replay was not verified
    static constexpr int kLegendTag = 8;        // the header's line that says what the marks mean
    static constexpr const char* kUnverifiedMark = "?";
    static constexpr const char* kLegendText = "replay verified    ? not verified";
    static constexpr float kFadeSeconds = 1.0f;
    static const char* const kOfflineText;
    // The board's first lines when the service refused the request; its reason follows.
    static const char* const kRefusedText;

    // Fields: the window size, the emblem's centre.
    eng::Size windowSize;
    eng::Vec2 emblemCenter;

    bool onTouchBegan(const eng::Touch& touch);
    void onKeyReleased(eng::KeyCode key);
    // Removes both listeners and returns to the title scene through the fade.
    void backTitleScene();
    // Completion handler of the ranking request.
    void callbackHttpRequest(const eng::HttpResponse& response);
    // Fills the shared state's rankingList from the reply text and builds the table. False when
    // the reply is not a ranking (then no table is built).
    bool makeRanking(const std::string& text);

    // Table data source and delegate.
    eng::Size cellSizeForTable(eng::TableView& table) override;
    std::shared_ptr<eng::TableViewCell> tableCellAtIndex(eng::TableView& table, std::size_t idx) override;
    std::size_t numberOfCellsInTableView(eng::TableView& table) override;

  private:
    void setUp();
    void showOfflineBoard(const std::string& body = kOfflineText);
    static std::shared_ptr<eng::Node> verifiedMark(const eng::Vec2& at);
    void leaveForTitle();

    frontend::SceneListeners listeners_;
};
