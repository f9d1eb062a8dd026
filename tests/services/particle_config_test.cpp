// Particle descriptions: every key read from a property list, the defaults of missing keys, broken
// files refused with one log line, and the game's own descriptions.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "eng/Files.h"
#include "eng/Particles.h"

namespace {

using testsupport::LogRecorder;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Makes `dir` the only search path for the test and restores the old ones.
class SearchPathScope {
  public:
    // The paths are copied in the initialiser, before the body clears them. From then on a name
    // can be found only under `dir`, so a file of the same name elsewhere cannot stand in for it.
    explicit SearchPathScope(const std::string& dir) : saved_(eng::files().searchPaths()) {
        eng::files().clearSearchPaths();
        eng::files().addSearchPath(dir);
    }
    // Adds the paths back in their old order, which matters because the first match wins. As a
    // destructor it also runs when an ASSERT or a skip leaves the test early.
    ~SearchPathScope() {
        eng::files().clearSearchPaths();
        for (const auto& p : saved_) eng::files().addSearchPath(p);
    }

  private:
    std::vector<std::string> saved_;
};

// Related fields hold different values, such as 11, 12, 13 and 14 for the accelerations, so a key
// stored in its neighbour's field is noticed.
TEST(ParticleConfig, ReadsEveryKeyOfTheDescription) {
    SearchPathScope paths(ZARVOK_SERVICES_FIXTURES);
    eng::ParticleConfig c;
    ASSERT_TRUE(eng::loadParticleConfig("particles/full.plist", c));
    EXPECT_FLOAT_EQ(c.duration, 0.5f);
    EXPECT_EQ(c.maxParticles, 20);
    EXPECT_FLOAT_EQ(c.emissionRate, 80);
    EXPECT_FLOAT_EQ(c.angle, 45);
    EXPECT_FLOAT_EQ(c.angleVariance, 10);
    EXPECT_FLOAT_EQ(c.speed, 200);
    EXPECT_FLOAT_EQ(c.speedVariance, 20);
    EXPECT_EQ(c.gravity, (eng::Vec2{3, -100}));
    EXPECT_EQ(c.sourcePositionVariance, (eng::Vec2{4, 5}));
    EXPECT_FLOAT_EQ(c.life, 0.25f);
    EXPECT_FLOAT_EQ(c.lifeVariance, 0.05f);
    EXPECT_FLOAT_EQ(c.startSize, 16);
    EXPECT_FLOAT_EQ(c.startSizeVariance, 2);
    EXPECT_FLOAT_EQ(c.endSize, 6);
    EXPECT_FLOAT_EQ(c.endSizeVariance, 1);
    EXPECT_FLOAT_EQ(c.startSpin, 30);
    EXPECT_FLOAT_EQ(c.startSpinVariance, 7);
    EXPECT_FLOAT_EQ(c.endSpin, 90);
    EXPECT_FLOAT_EQ(c.endSpinVariance, 8);
    EXPECT_FLOAT_EQ(c.radialAccel, 11);
    EXPECT_FLOAT_EQ(c.radialAccelVariance, 12);
    EXPECT_FLOAT_EQ(c.tangentialAccel, 13);
    EXPECT_FLOAT_EQ(c.tangentialAccelVariance, 14);
    // Each colour is four separate keys in the file, and the arrays here follow the channel order
    // of the config, so two swapped channels fail at their index.
    const float start[4] = {0.9f, 0.8f, 0.7f, 0.6f}, startVar[4] = {0.01f, 0.02f, 0.03f, 0.04f};
    const float end[4] = {0.5f, 0.4f, 0.3f, 0.2f}, endVar[4] = {0.05f, 0.06f, 0.07f, 0.08f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(c.startColor[i], start[i]) << i;
        EXPECT_FLOAT_EQ(c.startColorVariance[i], startVar[i]) << i;
        EXPECT_FLOAT_EQ(c.endColor[i], end[i]) << i;
        EXPECT_FLOAT_EQ(c.endColorVariance[i], endVar[i]) << i;
    }
    EXPECT_EQ(c.blend, eng::kBlendAdditive);
    EXPECT_EQ(c.textureFileName, "particles/img/dot.png");
}

TEST(ParticleConfig, MissingKeysKeepTheirDefaults) {
    ScratchDir dir;
    SearchPathScope paths(dir.path().string());
    writeFile(dir.file("few.plist"),
              "<plist version=\"1.0\"><dict><key>maxParticles</key><integer>7</integer></dict></plist>");
    eng::ParticleConfig c;
    ASSERT_TRUE(eng::loadParticleConfig("few.plist", c));
    // Compared with a freshly made config instead of written-out numbers, so changing a default
    // does not break this test.
    const eng::ParticleConfig defaults;
    EXPECT_EQ(c.maxParticles, 7);
    EXPECT_FLOAT_EQ(c.duration, defaults.duration);
    EXPECT_FLOAT_EQ(c.endSize, defaults.endSize);
    EXPECT_EQ(c.blend, defaults.blend);
    EXPECT_EQ(c.textureFileName, "");
}

// Converting a number outside the integer's range is undefined, so the limits must apply while the
// value is still floating point. maxParticles is held between 0 and kMaxParticles. A blend source
// above 65535 becomes 65535, and a negative one keeps the default. Speed may be negative, but 1e39
// exceeds the largest float and would become infinite, so it keeps the default as well.
TEST(ParticleConfig, HugeOrNonFiniteNumbersAreClampedOrIgnoredBeforeBecomingIntegers) {
    struct Case {
        const char* maxParticles;
        const char* blendSource;
        const char* speed;
        int expectedMax;
        std::uint32_t expectedSource;
        float expectedSpeed;
    };
    const eng::ParticleConfig defaults;
    const Case cases[] = {
        {"1e10", "1e10", "1e10", eng::kMaxParticles, 65535, 1e10f},
        {"inf", "inf", "inf", defaults.maxParticles, defaults.blend.src, defaults.speed},
        {"nan", "-nan", "nan", defaults.maxParticles, defaults.blend.src, defaults.speed},
        {"-1e10", "-5", "-3", 0, defaults.blend.src, -3},
        {"2147483648", "770", "1e39", eng::kMaxParticles, 770, defaults.speed},
    };
    ScratchDir dir;
    SearchPathScope paths(dir.path().string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxParticles);
        // The same file name is rewritten for each case, so this also depends on the loader
        // reading the file again each time.
        writeFile(dir.file("odd.plist"), std::string("<plist><dict><key>maxParticles</key><real>") +
                                             c.maxParticles + "</real><key>blendFuncSource</key><real>" +
                                             c.blendSource + "</real><key>speed</key><real>" + c.speed +
                                             "</real></dict></plist>");
        eng::ParticleConfig out;
        // An unusable number costs only its own field; the description as a whole still loads.
        ASSERT_TRUE(eng::loadParticleConfig("odd.plist", out));
        EXPECT_EQ(out.maxParticles, c.expectedMax);
        EXPECT_EQ(out.blend.src, c.expectedSource);
        EXPECT_FLOAT_EQ(out.speed, c.expectedSpeed);
    }
}

TEST(ParticleConfig, BrokenDescriptionsAreRefusedWithOneLogLine) {
    struct Case {
        const char* name;
        const char* contents;  // nullptr: no file
    };
    // The truncated file holds a complete key and value, and only the closing tags are missing. It
    // is refused all the same, so a partly read description is not accepted.
    const Case cases[] = {
        {"missing.plist", nullptr},
        {"not_xml.plist", "duration = 1"},
        {"truncated.plist", "<plist><dict><key>duration</key><real>1</real>"},
        {"no_dict.plist", "<plist version=\"1.0\"><array/></plist>"},
        {"key_without_value.plist", "<plist><dict><key>duration</key></dict></plist>"},
        {"value_without_key.plist", "<plist><dict><real>1</real></dict></plist>"},
    };
    ScratchDir dir;
    SearchPathScope paths(dir.path().string());
    for (const auto& c : cases) {
        if (c.contents) writeFile(dir.file(c.name), c.contents);
        // A new recorder for each case, so the count belongs to this one load.
        LogRecorder logs;
        eng::ParticleConfig out;
        // A value no case supplies, so finding it afterwards shows that a failed load left this
        // field of the caller's config as it was.
        out.maxParticles = 12345;
        EXPECT_FALSE(eng::loadParticleConfig(c.name, out)) << c.name;
        EXPECT_EQ(out.maxParticles, 12345) << c.name;
        EXPECT_EQ(logs.countContaining(c.name), 1u) << c.name;
    }
}

TEST(ParticleConfig, TheGamesDescriptionsLoadAndNameExistingPictures) {
    SearchPathScope paths(ZARVOK_TEST_RESOURCES);
    for (const char* name : {"particles/damage.plist", "particles/hpmax_delete.plist"}) {
        // Skipping leaves the whole test, so one missing description also ends the check of those
        // after it.
        if (!eng::files().exists(name)) GTEST_SKIP() << name << " has not been generated";
        eng::ParticleConfig c;
        ASSERT_TRUE(eng::loadParticleConfig(name, c)) << name;
        EXPECT_GT(c.maxParticles, 0) << name;
        EXPECT_GT(c.duration, 0) << name;
        // The texture name in the config can be looked up directly through the search paths,
        // without adding the description's folder again.
        EXPECT_TRUE(eng::files().exists(c.textureFileName)) << name << " -> " << c.textureFileName;
    }
}

}  // namespace
