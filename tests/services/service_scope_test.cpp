// The scope that installs the engine's process-wide services: everything it set is back when it
// ends, the first replaced service is the one restored, scopes nest, and the platform it installs
// is the one that decodes pictures and opens fonts.
#include "eng/PlatformScope.h"

#include <gtest/gtest.h>

#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Credentials.h"
#include "eng/Files.h"
#include "eng/Platform.h"
#include "eng/Random.h"
#include "eng/Renderer.h"
#include "eng/Settings.h"
#include "TestSupport.h"

namespace {

using testsupport::ScratchDir;

// Which object each slot holds now.
struct Installed {
    // The initializers read the slots at the moment an Installed is made, so Installed{} is a
    // snapshot of that moment. Objects are compared by address and search paths by value. With
    // void pointers the compiler can't catch two swapped entries, so a list that fills this struct
    // by hand has to follow the member order.
    const void* platform = &eng::platformServices();
    const void* audio = &eng::audio();
    const void* clock = &eng::clock();
    const void* random = &eng::random();
    std::vector<std::string> searchPaths = eng::files().searchPaths();
    const void* settings = &eng::settings();
    const void* credentials = &eng::credentials();
    const void* renderer = &eng::renderer();
    const void* text = &eng::textRasterizer();
};

void expectSame(const Installed& a, const Installed& b) {
    EXPECT_EQ(a.platform, b.platform);
    EXPECT_EQ(a.audio, b.audio);
    EXPECT_EQ(a.clock, b.clock);
    EXPECT_EQ(a.random, b.random);
    EXPECT_EQ(a.searchPaths, b.searchPaths);
    EXPECT_EQ(a.settings, b.settings);
    EXPECT_EQ(a.credentials, b.credentials);
    EXPECT_EQ(a.renderer, b.renderer);
    EXPECT_EQ(a.text, b.text);
}

TEST(ServiceScope, EveryServiceItInstalledIsReplacedByThePreviousOneWhenItEnds) {
    // Declared before the scope, so the folder outlives the settings and credentials objects that
    // are given files in it.
    ScratchDir dir;
    const Installed before;
    {
        eng::PlatformScope scope;
        auto audio = std::make_unique<eng::NullAudio>();
        auto clock = std::make_unique<eng::TickClock>(eng::WallTime{42, 0});
        auto random = std::make_unique<eng::Lcg48>();
        auto settings = std::make_unique<eng::Settings>(dir.file("settings.txt"));
        auto credentials = std::make_unique<eng::Credentials>(dir.file("credentials.txt"));
        auto renderer = eng::makeNullRenderer();
        auto text = eng::makeTextRasterizer();
        // The addresses are noted while the unique_ptrs still own the objects; after the moves
        // below, get() would give null. The platform entry is null because the scope makes its own
        // platform and the test has no pointer to it.
        const Installed mine{nullptr,           audio.get(),          clock.get(),
                             random.get(),      {dir.file("assets")}, settings.get(),
                             credentials.get(), renderer.get(),       text.get()};
        scope.audio(std::move(audio))
            .clock(std::move(clock))
            .random(std::move(random))
            .searchPaths({dir.file("assets")})
            .settings(std::move(settings))
            .credentials(std::move(credentials))
            .renderer(std::move(renderer))
            .textRasterizer(std::move(text));
        Installed now;
        // The scope installs a platform just by being constructed. That slot can only be checked
        // for having changed, and is then set to null to match the list above.
        EXPECT_NE(now.platform, before.platform);
        now.platform = nullptr;
        expectSame(now, mine);
    }
    expectSame(Installed{}, before);
}

TEST(ServiceScope, ASlotSetTwiceAndNestedScopesGiveBackWhatWasThereFirst) {
    const eng::Clock* const original = &eng::clock();
    {
        eng::PlatformScope outer;
        outer.clock(std::make_unique<eng::TickClock>(eng::WallTime{1, 0}));
        const eng::Clock* const outerClock = &eng::clock();
        {
            eng::PlatformScope inner;
            inner.clock(std::make_unique<eng::TickClock>(eng::WallTime{2, 0}))
                .clock(std::make_unique<eng::TickClock>(eng::WallTime{3, 0}));
            // The second call on the same scope wins. When inner ends, the slot has to go back to
            // the outer clock, not to the clock reading 2 that the second call replaced.
            EXPECT_EQ(eng::clock().now().sec, 3);
        }
        EXPECT_EQ(&eng::clock(), outerClock);
        EXPECT_EQ(eng::clock().now().sec, 1);
        outer.clock(nullptr);  // the slot's own default: the system clock
        // The outer TickClock started at 1, so a count above a thousand million seconds can only
        // come from real time. The outer scope has now set its slot twice as well, and still has
        // to give back the original below.
        EXPECT_GT(eng::clock().now().sec, 1000000000);
    }
    EXPECT_EQ(&eng::clock(), original);
}

TEST(ServiceScope, PicturesAndFontsComeFromThePlatformItInstalls) {
    const std::string picture = std::string(ZARVOK_TEST_RESOURCES) + "/frame_black.png";
    const std::string font = std::string(ZARVOK_TEST_RESOURCES) + "/fonts/Coda-Heavy.ttf";
    eng::Image image;
    std::string error;
    // Without a platform the core decodes nothing and says so.
    EXPECT_FALSE(eng::platformServices().decodeImage(picture, image, error));
    EXPECT_NE(error, "");
    EXPECT_EQ(eng::platformServices().openFont(font, 20, error), nullptr);
    {
        eng::PlatformScope scope;
        ASSERT_TRUE(eng::platformServices().decodeImage(picture, image, error)) << error;
        EXPECT_EQ(image.width, 180);
        EXPECT_EQ(image.height, 60);
        EXPECT_EQ(image.rgba.size(), 180u * 60u * 4u);
        const auto face = eng::platformServices().openFont(font, 20, error);
        ASSERT_NE(face, nullptr) << error;
        int w = 0, h = 0;
        EXPECT_TRUE(face->textSize("Go!!", w, h));
        EXPECT_GT(w, 0);
        const eng::Image glyphs = face->render("Go!!");
        // Text measured with textSize has to fit the picture that render makes, so both must agree
        // on the width.
        EXPECT_EQ(glyphs.width, w);
        EXPECT_FALSE(eng::platformServices().decodeImage(picture + ".missing", image, error));
        // The path differs between machines, so the check asks for some font, not a particular
        // one.
        EXPECT_NE(eng::platformServices().systemFontPath(eng::FontKind::Sans, eng::FontVariant::Regular), "");
    }
}

}  // namespace
