// The Replays list (see SceneReplays.h).
#include "SceneReplays.h"

#include <ctime>

#include "BoardBuilder.h"
#include "FightReplay.h"
#include "FrontendStyle.h"
#include "GameManager.h"
#include "GameStates.h"
#include "ReplayWatch.h"
#include "Roster.h"
#include "SceneRouter.h"
#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/Log.h"
#include "eng/Sprite.h"

using namespace frontend;

namespace {

// Builds the list of saved replays and starts the one that is chosen. setUp lists the files, lays
// out the header and either a table or a message for an empty list, then starts a thread that
// works on its own copy of the entries. The thread hands finished entries over through the
// mutex-guarded Reader; update takes them on the main thread, stores them in entries_ and reloads
// the table. open and backTitleScene share leaving_, so the scene is left once. The destructor
// stops and joins the thread.
std::shared_ptr<eng::Sprite> solidRect(float w, float h, const eng::Color3B& colour) {
    auto s = eng::Sprite::create();
    s->setAnchorPoint({0, 0});
    s->setTextureRect({0, 0, w, h});
    s->setColor(colour);
    s->setPosition(0, 0);
    return s;
}

}  // namespace

std::shared_ptr<eng::Scene> SceneReplays::createScene() {
    auto scene = eng::Scene::create();
    auto list = eng::make<SceneReplays>();
    // The last argument, tag 0, is what from() looks up, so the two must change together.
    scene->addChild(list, 0, 0);
    list->setUp();
    return scene;
}

SceneReplays* SceneReplays::from(eng::Scene* scene) {
    return scene == nullptr ? nullptr : scene->getChildByTag<SceneReplays>(0);
}

std::string SceneReplays::rowText(const savedreplays::Entry& e) {
    // The dashes stay when the entry has no start time. A full date such as "2025-01-01 00:00"
    // takes 16 characters and the end mark, well inside the buffer.
    char date[32] = "----------";
    if (e.startedMicros > 0) {
        // Microseconds to whole seconds: 1735689600000000 becomes 1735689600, which is 2025-01-01
        // 00:00 UTC. The row shows it in the machine's own time zone.
        const std::time_t t = static_cast<std::time_t>(e.startedMicros / 1000000);
        std::tm local{};
        localtime_r(&t, &local);
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    }
    return std::string(date) + "  " + roster::character(e.player).name + " vs " +
           roster::character(e.enemy).name;
}

// The order of the tests matters: an entry not yet read has no outcome to show, and a refused one
// gives its reason instead of an outcome. A run of 3 fights, the last one lost, with a score of
// 1200 reads "Run of 3 fights, last: Lose  Run score 1200".
std::string SceneReplays::rowDetail(const savedreplays::Entry& e) {
    if (!e.described) return "Reading...";
    if (!e.refusal.empty()) return "cannot be played: " + e.refusal;
    const char* outcome = e.outcome == StageOutcome::kPlayerWon    ? "Win"
                          : e.outcome == StageOutcome::kPlayerLost ? "Lose"
                                                                   : "No result";
    if (e.kind == savedreplays::Kind::Run)
        return "Run of " + std::to_string(e.fights) + " fights, last: " + outcome + "  Run score " +
               std::to_string(e.runScore);
    return std::string("Fight: ") + outcome;
}

void SceneReplays::setUp() {
    const eng::Size vs = eng::Director::getInstance().getVisibleSize();
    const float w = vs.width, h = vs.height;
    setContentSize(vs);
    addChild(eng::LayerColor::create(kBackground, w, h), 1, 1);
    // Listed before the layout, because the choice between table and empty message, the number of
    // rows and the reader's copy all depend on it.
    entries_ = savedreplays::listFiles(savedreplays::folder());

    auto header = solidRect(w, h / 10, {31, 31, 31});
    // solidRect anchors at the lower left, so this y is the header's lower edge. With h = 480 the
    // header spans 432 to 480, the title is centred at 456, and the table below gets the remaining
    // 432.
    header->setPosition(0, h - h / 10);
    addChild(header, 4, 4);
    auto title = eng::Label::createWithTTF("Replays", kFont, 32);
    title->setTextColor({kAmber.r, kAmber.g, kAmber.b, 255});
    title->setPosition(w / 2, h - h / 20);
    addChild(title, kTitleTag, kTitleTag);
    BoardBuilder::createMessageBoard(this, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont, 20, "Back",
                                     kBackTag, kBackTag, 200, static_cast<int>(w - w / 10 - 4),
                                     static_cast<int>(h - h / 10 + 2), static_cast<int>(w / 10),
                                     static_cast<int>(h / 10 - 4));

    if (entries_.empty()) {
        auto empty =
            eng::Label::createWithTTF("No replays yet: every fight you play is kept here.", kFont, 20);
        empty->setTextColor({255, 255, 255, 255});
        empty->setPosition(w / 2, h / 2);
        addChild(empty, kEmptyTag, kEmptyTag);
    } else {
        auto table = eng::TableView::create(this, {w, h * 9 / 10});
        table->setDelegate(this);
        table->setDirection(eng::TableView::Direction::Vertical);
        table->setVerticalFillOrder(eng::TableView::VerticalFillOrder::TopDown);
        table->setBounceable(false);
        table->setPosition(0, 0);
        eng::TableView* raw = table.get();
        addChild(table, kTableTag, kTableTag);
        raw->reloadData();
    }
    showSaveFailure();
    startReading();
    // Without a mouse the focus moves over the rows in view and Back, and scrolls the table.
    listeners_.add(this, {[this](const eng::Touch& t) { return onTouchBegan(t); }, nullptr,
                          [this](eng::KeyCode k) { onKeyReleased(k); },
                          [this] {
                              std::vector<eng::Node*> items;
                              // The cells are asked for again on each call, since scrolling and
                              // reloading change which are in view. An empty list has no table,
                              // and Back is then the one item.
                              if (auto* table = getChildByTag<eng::TableView>(kTableTag))
                                  for (eng::TableViewCell* cell : table->visibleCells())
                                      items.push_back(cell);
                              items.push_back(getChildByTag(kBackTag));
                              return items;
                          },
                          [this] { return getChildByTag(kTableTag); }});
}

SceneReplays::~SceneReplays() {
    // The thread looks at stop between files, so the join below waits at most for the file being
    // read. Without the join, destroying a thread that is still joinable would end the program.
    if (reader_) reader_->stop = true;
    if (readerThread_.joinable()) readerThread_.join();
}

void SceneReplays::startReading() {
    unread_ = entries_.size();
    // With no files there is no thread and reader_ stays null, which update and the destructor
    // both check for.
    if (entries_.empty()) return;
    reader_ = std::make_shared<Reader>();
    // Both captures are copies: the thread never looks at entries_, which update writes to, and it
    // holds its own share of the Reader.
    readerThread_ = std::thread([reader = reader_, entries = entries_] {
        for (std::size_t i = 0; i < entries.size() && !reader->stop; ++i) {
            savedreplays::Entry e = entries[i];
            // The file is read before the lock is taken, so a slow file does not make update wait;
            // the lock covers just the hand-over.
            savedreplays::describe(e, kMaxListedTextBytes);
            const std::lock_guard<std::mutex> lock(reader->mutex);
            reader->done.emplace_back(i, std::move(e));
        }
    });
    scheduleUpdate();
}

bool SceneReplays::reading() const {
    // unread_ falls when update stores a row, not when the thread finishes it, so this stays true
    // until the last row has reached entries_.
    return unread_ > 0;
}

void SceneReplays::update(float) {
    if (!reader_) return;
    std::vector<std::pair<std::size_t, savedreplays::Entry>> done;
    {
        const std::lock_guard<std::mutex> lock(reader_->mutex);
        // Swapping empties the shared list in one short step; logging and reloading then run
        // without the lock.
        done.swap(reader_->done);
    }
    if (done.empty()) return;
    for (auto& [index, entry] : done) {
        if (!entry.refusal.empty()) eng::logInfo("replay %s: %s", entry.path.c_str(), entry.refusal.c_str());
        // The index stays valid because entries_ keeps its size and order after setUp. The log
        // line above must come first, as the move takes the entry's texts away.
        entries_[index] = std::move(entry);
        --unread_;
    }
    // One reload serves the whole batch, however many rows came in since the last frame.
    if (auto* table = getChildByTag<eng::TableView>(kTableTag)) table->reloadData();
    if (unread_ == 0) unscheduleUpdate();
}

// A fight or run of this session that could not be saved (a full disk, a folder that cannot be
// written) is said at the top of the list, so the player knows why it is missing.
void SceneReplays::showSaveFailure() {
    const FightRecorder* recorder = FightRecorder::active();
    if (recorder == nullptr || recorder->lastSaveFailure().empty()) return;
    auto message = eng::Label::createWithTTF(
        "The last replay could not be saved: " + recorder->lastSaveFailure(), kFont, 14);
    message->setTextColor({255, 120, 120, 255});
    const eng::Size vs = getContentSize();
    // This is 16 lower than the message open() shows, so both can stand under the header together.
    message->setPosition(vs.width / 2, vs.height - vs.height / 10 - 30);
    addChild(message, kSaveFailureTag, kSaveFailureTag);
}

eng::Size SceneReplays::cellSizeForTable(eng::TableView&) {
    return {getContentSize().width, kRowHeight};
}

std::size_t SceneReplays::numberOfCellsInTableView(eng::TableView&) {
    return entries_.size();
}

std::shared_ptr<eng::TableViewCell> SceneReplays::tableCellAtIndex(eng::TableView&, std::size_t idx) {
    const savedreplays::Entry& e = entries_.at(idx);
    const float w = getContentSize().width;
    auto cell = eng::TableViewCell::create();
    cell->addChild(solidRect(w, kRowHeight, {31, 31, 31}), 0);
    cell->addChild(solidRect(w, 1, {255, 255, 255}), 1);
    const eng::Color4B colour =
        e.refusal.empty() ? eng::Color4B{255, 255, 255, 255} : eng::Color4B{140, 140, 140, 255};
    const struct {
        std::string text;
        float size;
        float y;
        // Both labels are anchored at their lower left: in a row 48 high the first line starts at
        // 24 and the detail at 3.
        int tag;
    } lines[] = {{rowText(e), 20, kRowHeight / 2, kRowTextTag}, {rowDetail(e), 14, 3, kRowDetailTag}};
    for (const auto& l : lines) {
        auto label = eng::Label::createWithTTF(l.text, kFont, l.size);
        label->setAnchorPoint({0, 0});
        label->setPosition(10, l.y);
        label->setTextColor(colour);
        cell->addChild(label, 2, l.tag);
    }
    return cell;
}

void SceneReplays::tableCellTouched(eng::TableView&, eng::TableViewCell& cell) {
    open(cell.getIdx());
}

bool SceneReplays::open(std::size_t index) {
    // A row still being read is ignored without a message, as its refusal is not known yet.
    if (leaving_ || index >= entries_.size() || !entries_[index].described) return false;
    std::string error = entries_[index].refusal;
    // A refused entry skips begin and keeps its own reason; otherwise begin can put its reason
    // into the same string, so the message below serves both cases.
    if (error.empty() && replaywatch::begin(entries_[index].path, error)) {
        // The router swaps scenes at the start of the next tick, so this flag turns away a second
        // row or Back until then.
        leaving_ = true;
        SceneRouter::go(SceneRouter::Destination::Fight, listeners_);
        return true;
    }
    eng::logInfo("replay: %s", error.c_str());
    // Takes away the message of an earlier try, so that reasons do not pile up on each other.
    removeChildByTag(kMessageTag);
    auto message = eng::Label::createWithTTF("This replay cannot be played: " + error, kFont, 16);
    message->setTextColor({255, 120, 120, 255});
    const eng::Size vs = getContentSize();
    message->setPosition(vs.width / 2, vs.height - vs.height / 10 - 14);
    addChild(message, kMessageTag, kMessageTag);
    return false;
}

bool SceneReplays::onTouchBegan(const eng::Touch& touch) {
    if (hits(getChildByTag(kBackTag), touch.location)) {
        backTitleScene();
        return true;
    }
    // Rows go to the table, which handles its own touches.
    return false;
}

void SceneReplays::onKeyReleased(eng::KeyCode key) {
    if (key == eng::KeyCode::Back) backTitleScene();
}

void SceneReplays::backTitleScene() {
    if (leaving_) return;
    leaving_ = true;
    SceneRouter::go(SceneRouter::Destination::Title, listeners_);
}
