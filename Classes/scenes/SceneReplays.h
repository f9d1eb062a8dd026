// The Replays list: the saved replays, newest first, one row each (when, the characters, the
// outcome, and a run's score); touching a row plays it in the fight scene, and the replay's Back
// (or its end) returns here. Rows that cannot be played say why. Back and the back key return to
// the title.
//
// The list opens at once with a row per file; a worker thread reads the files, newest first, and
// each row fills in on the next frame after its file was read. A file whose text is larger than
// kMaxListedTextBytes is listed as too large without being inflated, so no file can hold the
// list up or fill the memory.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "ReplayFile.h"
#include "SceneListeners.h"
#include "eng/Input.h"
#include "eng/Node.h"
#include "eng/TableView.h"
#include "eng/Types.h"

class SceneReplays : public eng::Node, public eng::TableViewDataSource, public eng::TableViewDelegate {
  public:
    static std::shared_ptr<eng::Scene> createScene();
    static SceneReplays* from(eng::Scene* scene);

    static constexpr int kTableTag = 3;
    static constexpr int kTitleTag = 5;
    static constexpr int kBackTag = 6;
    static constexpr int kEmptyTag = 7;
    static constexpr int kMessageTag = 8;  // why the touched replay cannot be played
    static constexpr int kRowTextTag = 101;
    static constexpr int kRowDetailTag = 102;
    static constexpr int kSaveFailureTag = 9;  // the last replay could not be saved
    static constexpr float kRowHeight = 48;
    // Far above a long run's replay text (about 1 MB for twelve fights).
    static constexpr std::size_t kMaxListedTextBytes = 16u * 1024 * 1024;

    ~SceneReplays() override;

    // The row's two lines: "2025-01-01 00:00  Boxing01 vs Muaythai02", then the outcome and score.
    static std::string rowText(const savedreplays::Entry& e);
    static std::string rowDetail(const savedreplays::Entry& e);

    bool onTouchBegan(const eng::Touch& touch);
    void onKeyReleased(eng::KeyCode key);
    // Plays the listed replay at `index`; false (with the reason shown) when it cannot be played.
    bool open(std::size_t index);

    const std::vector<savedreplays::Entry>& entries() const { return entries_; }
    // True while some rows are still being read.
    bool reading() const;
    void update(float dt) override;

    eng::Size cellSizeForTable(eng::TableView& table) override;
    std::shared_ptr<eng::TableViewCell> tableCellAtIndex(eng::TableView& table, std::size_t idx) override;
    std::size_t numberOfCellsInTableView(eng::TableView& table) override;
    void tableCellTouched(eng::TableView& table, eng::TableViewCell& cell) override;

  private:
    // What the reader thread hands to the main thread: the rows read since the last frame.
    struct Reader {
        std::mutex mutex;
        std::vector<std::pair<std::size_t, savedreplays::Entry>> done;
        std::atomic<bool> stop{false};
    };

    void setUp();
    void startReading();
    void showSaveFailure();
    void backTitleScene();
    std::vector<savedreplays::Entry> entries_;
    std::size_t unread_ = 0;
    std::shared_ptr<Reader> reader_;
    std::thread readerThread_;
    frontend::SceneListeners listeners_;
    bool leaving_ = false;
};
