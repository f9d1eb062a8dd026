// Asset files (search paths, names that would leave them, relative names), the device language
// and the debug log.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "eng/Device.h"
#include "eng/Files.h"
#include "eng/Log.h"

namespace {

using testsupport::LogRecorder;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Both search paths hold xml/a.xml with different text and only the second holds xml/b.xml, so the
// text read tells which folder answered. outside_ is not added as a search path. files_ belongs to
// the fixture, so these cases leave the paths of eng::files() alone.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(first_.path() / "xml");
        std::filesystem::create_directories(second_.path() / "xml");
        writeFile(first_.file("xml/a.xml"), "first a");
        writeFile(second_.file("xml/a.xml"), "second a");
        writeFile(second_.file("xml/b.xml"), "second b");
        writeFile(outside_.file("secret.txt"), "outside");
        files_.addSearchPath(first_.path().string());
        files_.addSearchPath(second_.path().string());
    }
    ScratchDir first_, second_, outside_;
    eng::Files files_;
};

TEST_F(FilesTest, SearchPathsAreTriedInTheOrderAdded) {
    EXPECT_EQ(files_.readAll("xml/a.xml").value_or(""), "first a");
    EXPECT_EQ(files_.readAll("xml/b.xml").value_or(""), "second b");
    EXPECT_EQ(files_.fullPathFor("xml/b.xml"), second_.file("xml/b.xml"));
    files_.clearSearchPaths();
    EXPECT_FALSE(files_.exists("xml/a.xml"));
}

TEST_F(FilesTest, NamesThatAreMissingOrLeaveTheSearchPathAreNotResolved) {
    const std::string escape =
        "../" + outside_.path().filename().string() + "/secret.txt";  // a sibling of the search path
    // Proves that the name does reach a real file through "..", so the empty answer below is a
    // refusal and not just a file that isn't there. It holds while the scratch folders share a
    // parent.
    ASSERT_TRUE(std::filesystem::exists(first_.path() / escape));
    // "xml" exists but is a folder. "xml/../xml/a.xml" folds back to a file inside the search path
    // and still has to be refused, so a lookup that folded the name first and then looked at where
    // it ends would fail here.
    const std::string names[] = {"", "xml/none.xml", "xml", escape, "xml/../../x", "xml/../xml/a.xml"};
    for (const auto& name : names) {
        EXPECT_EQ(files_.fullPathFor(name), "") << name;
        EXPECT_FALSE(files_.readAll(name).has_value()) << name;
    }
}

TEST_F(FilesTest, AnAbsoluteNameIsUsedAsItStands) {
    EXPECT_EQ(files_.readAll(outside_.file("secret.txt")).value_or(""), "outside");
    EXPECT_EQ(files_.fullPathFor(outside_.file("none.txt")), "");
}

TEST(ReplaceFileWhole, ReplacesTheWholeFileOrLeavesItAsItWas) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarvok-replace-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "run.replay").string();
    std::string error;
    // The long text has to go first: writing 5 bytes over 5000 in place without truncating would
    // leave 4995 old ones behind.
    ASSERT_TRUE(eng::replaceFileWhole(path, std::string(5000, 'a'), error)) << error;
    ASSERT_TRUE(eng::replaceFileWhole(path, "short", error)) << error;
    const eng::FileRead read = eng::readBoundedFile(path, eng::FileKind::Replay);
    EXPECT_EQ(read.bytes, "short") << "nothing of the longer old contents is left";
    // The temporary file's place is taken by a folder: the write fails, the old file stays.
    std::filesystem::create_directories(path + ".part");
    EXPECT_FALSE(eng::replaceFileWhole(path, "new", error));
    // The message has to name the target. One that names the .part file passes too, since that
    // name begins with the target's path.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(eng::readBoundedFile(path, eng::FileKind::Replay).bytes, "short");
    EXPECT_FALSE(eng::replaceFileWhole((dir / "missing" / "x.replay").string(), "x", error));
    std::filesystem::remove_all(dir);
}

TEST(FilesResolveRelative, FoldsDotsAgainstTheBaseFolder) {
    struct Case {
        const char* base;
        const char* relative;
        const char* expected;
    };
    // The last part of the base is dropped and the rest is the starting folder. From
    // tutorial/sub/page.html, "../style.css" starts in tutorial/sub, steps up to tutorial and
    // gives tutorial/style.css. From tutorial, the first ".." of "../../etc/passwd" reaches the
    // root and the second would leave it, so the result is empty, as it is for an empty or
    // absolute name.
    const Case cases[] = {
        {"tutorial/e_index.html", "e_karate01.html", "tutorial/e_karate01.html"},
        {"tutorial/e_index.html", "img/kick.png", "tutorial/img/kick.png"},
        {"tutorial/e_index.html", "./img//kick.png", "tutorial/img/kick.png"},
        {"tutorial/sub/page.html", "../style.css", "tutorial/style.css"},
        {"particles/damage.plist", "spark.png", "particles/spark.png"},
        {"index.html", "a.png", "a.png"},
        {"tutorial/e_index.html", "../../etc/passwd", ""},
        {"tutorial/e_index.html", "", ""},
        {"tutorial/e_index.html", "/etc/hostname", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eng::Files::resolveRelative(c.base, c.relative), c.expected)
            << c.base << " + " << c.relative;
    }
}

// Sets the locale variables for one case and puts the old values back.
class LocaleEnv {
  public:
    LocaleEnv() {
        for (const char* n : kNames) {
            const char* v = std::getenv(n);
            // The flag tells a variable that was unset from one set to an empty text. The value is
            // copied before unsetenv runs, as the pointer from getenv may not outlive a change of
            // the environment.
            saved_.emplace_back(v != nullptr, v != nullptr ? v : "");
            ::unsetenv(n);
        }
    }
    ~LocaleEnv() {
        for (std::size_t i = 0; i < 3; ++i) {
            if (saved_[i].first)
                ::setenv(kNames[i], saved_[i].second.c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

  private:
    std::vector<std::pair<bool, std::string>> saved_;
};

TEST(Device, LanguageComesFromTheFirstLocaleVariableThatIsSet) {
    using eng::Language;
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    };
    // The variables rank LC_ALL, LC_MESSAGES, LANG, and one set to an empty text counts as unset:
    // the last case passes over two of them to reach it_IT. A suffix after "." or "@" makes no
    // difference. Swedish gives Other, while C, POSIX and no variable at all give English.
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
        {nullptr, nullptr, "fr_FR.UTF-8", Language::French},
        {nullptr, nullptr, "de_DE@euro", Language::German},
        {nullptr, nullptr, "pt_BR", Language::Portuguese},
        {nullptr, nullptr, "zh_CN.GB2312", Language::Chinese},
        {nullptr, nullptr, "ko", Language::Korean},
        {nullptr, nullptr, "sv_SE.UTF-8", Language::Other},
        {nullptr, nullptr, "C.UTF-8", Language::English},
        {nullptr, nullptr, "POSIX", Language::English},
        {nullptr, nullptr, nullptr, Language::English},
        {nullptr, "ja_JP.UTF-8", "fr_FR.UTF-8", Language::Japanese},
        {"es_ES.UTF-8", "ja_JP.UTF-8", "fr_FR.UTF-8", Language::Spanish},
        {"", "", "it_IT", Language::Italian},
    };
    for (const auto& c : cases) {
        // One per case: the constructor unsets all three variables, so a null in the table means
        // unset and nothing carries over from the case before.
        LocaleEnv env;
        if (c.lcAll) ::setenv("LC_ALL", c.lcAll, 1);
        if (c.lcMessages) ::setenv("LC_MESSAGES", c.lcMessages, 1);
        if (c.lang) ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(eng::currentLanguage(), c.expected) << (c.lang ? c.lang : "-");
    }
    // Pins the numbers behind the enumerators, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(Language::Japanese), 9);
    EXPECT_EQ(static_cast<int>(Language::French), 2);
}

TEST(Device, ALanguageOverrideWinsUntilCleared) {
    LocaleEnv env;
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    eng::setLanguageOverride(eng::Language::French);
    EXPECT_EQ(eng::currentLanguage(), eng::Language::French);
    // LocaleEnv restores the environment but not the override, so without this call French would
    // stay in force for later tests in the process.
    eng::clearLanguageOverride();
    EXPECT_EQ(eng::currentLanguage(), eng::Language::Japanese);
}

TEST(Device, TheAccelerometerSwitchIsKept) {
    eng::setAccelerometerEnabled(true);
    EXPECT_TRUE(eng::isAccelerometerEnabled());
    eng::setAccelerometerEnabled(false);
    EXPECT_FALSE(eng::isAccelerometerEnabled());
}

TEST(Log, LinesReachTheSinkFormattedAndFilteredByLevel) {
    LogRecorder logs;
    eng::setLogLevel(eng::LogLevel::Info);
    eng::log(eng::LogLevel::Debug, "hidden %d", 1);
    eng::logInfo("imagePlayer01 load...");
    eng::log(eng::LogLevel::Error, "JSON-Error.%d", 3);
    // Long enough to overrun a formatting buffer of modest fixed size; the closing "|" would be
    // lost if the line were cut.
    const std::string longText(5000, 'x');
    eng::logInfo("%s|", longText.c_str());
    // The level goes to Debug before the checks, so a failing ASSERT below cannot leave Info in
    // force.
    eng::setLogLevel(eng::LogLevel::Debug);
    ASSERT_EQ(logs.lines.size(), 3u);
    EXPECT_EQ(logs.lines[0], "imagePlayer01 load...");
    EXPECT_EQ(logs.lines[1], "JSON-Error.3");
    EXPECT_EQ(logs.lines[2], longText + "|");
}

}  // namespace
