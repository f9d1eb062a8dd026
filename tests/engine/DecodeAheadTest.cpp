// Pictures decoded ahead on the texture cache's worker: the same textures and frames as pictures
// loaded when asked for, whether the worker had finished or not; failures take the usual way with
// the usual log line; pictures no scene took are dropped at the next scene change.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "CaseNames.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Host.h"
#include "eng/Log.h"
#include "eng/Sprite.h"

namespace enginetest {
namespace {

// Two of the build's fighter sheets: large enough that the worker is often still on them.
const std::vector<std::string> kSheets = {"fighters/karate01_1.png", "fighters/boxer01_0.png"};

eng::TextureCache& cache() {
    return eng::Director::getInstance().getTextureCache();
}

// Steps until the worker's pictures are textures (each tick uploads one one it has finished). The
// worker runs in real time, so each step leaves it a millisecond; at most 30 s.
void stepUntilUploaded(eng::HeadlessHost& host) {
    for (int i = 0; i < 30000 && cache().decodingAhead() > 0; ++i) {
        host.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The frame showing the pictures side by side, each as a 400 x 480 sprite of its upper left.
eng::Image frameOf(eng::HeadlessHost& host, const std::vector<std::shared_ptr<eng::Texture>>& textures) {
    auto scene = eng::Scene::create();
    for (std::size_t i = 0; i < textures.size(); ++i) {
        auto sprite = eng::Sprite::createWithTexture(textures[i], eng::Rect(0, 0, 400, 480));
        sprite->setPosition(200 + 400 * static_cast<float>(i), 240);
        scene->addChild(sprite);
    }
    eng::Director::getInstance().runWithScene(scene);
    host.step();
    eng::Image shot;
    EXPECT_TRUE(host.screenshot(shot));
    return shot;
}

struct WhenTaken {
    const char* name;
    bool waitForWorker;  // true: every picture is a texture before addImage; false: asked at once
};
void PrintTo(const WhenTaken& c, std::ostream* os) {
    *os << c.name;
}

class DecodeAhead : public ::testing::TestWithParam<WhenTaken> {};

TEST_P(DecodeAhead, PicturesDecodedAheadDrawTheSameFrameAsPicturesLoadedWhenAskedFor) {
    eng::Image loadedFrame;
    {
        eng::HeadlessHost host;
        ASSERT_TRUE(host.ok()) << host.error();
        std::vector<std::shared_ptr<eng::Texture>> loaded;
        for (const auto& name : kSheets) loaded.push_back(cache().addImage(name));
        loadedFrame = frameOf(host, loaded);
    }
    eng::HeadlessHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    cache().decodeAhead(kSheets);
    EXPECT_EQ(cache().decodingAhead(), kSheets.size());
    if (GetParam().waitForWorker) {
        stepUntilUploaded(host);
        EXPECT_EQ(cache().decodingAhead(), 0u);
        for (const auto& name : kSheets) EXPECT_NE(cache().get(name), nullptr) << name << " was not uploaded";
    }
    std::vector<std::shared_ptr<eng::Texture>> ahead;
    for (const auto& name : kSheets) {
        ahead.push_back(cache().addImage(name));
        EXPECT_FALSE(ahead.back()->isPlaceholder());
        EXPECT_EQ(ahead.back()->name(), name);
        EXPECT_EQ(ahead.back()->width(), 1024);
    }
    EXPECT_EQ(cache().decodingAhead(), 0u);
    const eng::Image aheadFrame = frameOf(host, ahead);
    EXPECT_EQ(aheadFrame.rgba, loadedFrame.rgba);
}

const WhenTaken kWhenTaken[] = {
    {"after the worker finished", true},
    {"at once", false},
};
INSTANTIATE_TEST_SUITE_P(Taken, DecodeAhead, ::testing::ValuesIn(kWhenTaken), casenames::ByName());

class DecodeAheadFiles : public ::testing::Test {
  protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zarvok_decode_ahead_" + std::to_string(::getpid()));
    std::vector<std::string> lines;
    eng::LogSink previousSink;
    void SetUp() override {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "broken.png") << "not a picture";
    }
    void TearDown() override {
        eng::setLogSink(previousSink);
        std::filesystem::remove_all(dir);
    }
};

TEST_F(DecodeAheadFiles, ABrokenOrMissingPictureAskedAheadGivesThePlaceholderAndLogLinesOfAPlainLoad) {
    eng::HeadlessHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    eng::files().addSearchPath(dir.string());
    previousSink = eng::setLogSink([this](eng::LogLevel, const std::string& l) { lines.push_back(l); });
    for (const char* name : {"broken.png", "no/such/picture.png"}) {
        SCOPED_TRACE(name);
        lines.clear();
        ASSERT_TRUE(cache().addImage(name)->isPlaceholder());
        const std::vector<std::string> plainLines = lines;
        ASSERT_FALSE(plainLines.empty());
        cache().removeAll();

        lines.clear();
        cache().decodeAhead({name});
        stepUntilUploaded(host);
        EXPECT_TRUE(lines.empty()) << "the worker does not log: " << lines.front();
        auto first = cache().addImage(name);
        auto second = cache().addImage(name);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isPlaceholder());
        EXPECT_EQ(first, second);
        EXPECT_EQ(lines, plainLines);
    }
}

TEST(DecodeAheadLifetime, PicturesNoSceneTookAreDroppedAtTheNextSceneChange) {
    eng::HeadlessHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    eng::Director::getInstance().runWithScene(eng::Scene::create());
    host.step();
    const std::size_t before = cache().size();
    // One picture becomes a texture, the others are still queued or decoding.
    cache().decodeAhead({"fighters/karate01_0.png", "fighters/karate01_1.png", "fighters/karate01_2.png"});
    for (int i = 0; i < 30000 && cache().size() == before; ++i) {
        host.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(cache().size(), before + 1);
    eng::Director::getInstance().replaceScene(eng::Scene::create());
    host.step();
    EXPECT_EQ(cache().size(), before);
    EXPECT_EQ(cache().decodingAhead(), 0u);
    host.step(5);
    EXPECT_EQ(cache().size(), before) << "a picture the worker was on when dropped came back";
}

TEST(DecodeAheadLifetime, NothingIsDecodedAheadWhileItIsSwitchedOff) {
    eng::HeadlessHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    eng::TextureCache::setDecodeAheadEnabled(false);
    cache().decodeAhead(kSheets);
    const std::size_t queued = cache().decodingAhead();
    eng::TextureCache::setDecodeAheadEnabled(true);
    EXPECT_EQ(queued, 0u);
    // And the cache's end while the worker is busy waits for it instead of leaving it running.
    cache().decodeAhead(kSheets);
    eng::Director::getInstance().reset();
    EXPECT_EQ(cache().decodingAhead(), 0u);
}

}  // namespace
}  // namespace enginetest
