// The settings store: typed values, persistence across reopening, atomic replacement of the file,
// damaged files moved aside, and the configuration path.
#include "eng/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"

namespace eng {
// Shows a write step by name in the test list.
void PrintTo(Settings::WriteStep step, std::ostream* os);
}  // namespace eng

namespace {

using eng::Settings;
using testsupport::LogRecorder;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// "s0", "s1", ... (built with a plain append: GCC 12 at -O3 misreads "s" + std::string).
std::string stringKey(std::size_t i) {
    std::string key(1, 's');
    key += std::to_string(i);
    return key;
}

TEST(Settings, ValuesOfEveryTypeSurviveReopening) {
    ScratchDir dir;
    // The folder `conf` does not exist yet, so the first write has to create it.
    const std::string path = dir.file("conf/settings.txt");
    // Tabs and line ends are the format's own separators, and the backslash is its escape sign. A
    // literal backslash followed by `t` must not come back as a tab, and a trailing backslash must
    // not swallow the line end.
    const std::vector<std::string> strings = {"",       "plain",          "tab\there",        "line\nbreak",
                                              "cr\rlf", "back\\slash\\t", "ニックネーム漢字", "trailing\\"};
    {
        Settings s(path);
        s.setBool("SoundMode", false);
        s.setBool("flagOn", true);
        s.setInt("southpawFlag", 1);
        // Written as a difference because 2147483648 does not fit an int, so the lowest int has no
        // plain literal.
        s.setInt("negative", -2147483647 - 1);
        s.setInt("big", 2147483647);
        for (std::size_t i = 0; i < strings.size(); ++i) s.setString(stringKey(i), strings[i]);
        // Keys share the line with their values, so they need the same escaping.
        s.setString("key\twith\ntabs", "v");
        EXPECT_TRUE(s.lastWriteSucceeded());
    }
    const Settings s(path);
    EXPECT_FALSE(s.getBool("SoundMode", true));
    EXPECT_TRUE(s.getBool("flagOn", false));
    EXPECT_EQ(s.getInt("southpawFlag"), 1);
    EXPECT_EQ(s.getInt("negative"), -2147483647 - 1);
    EXPECT_EQ(s.getInt("big"), 2147483647);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        // The explicit default tells a stored empty string from a key that was lost.
        EXPECT_EQ(s.getString(stringKey(i), "default"), strings[i]) << "string " << i;
    }
    EXPECT_EQ(s.getString("key\twith\ntabs"), "v");
}

TEST(Settings, MissingKeysAndKeysOfAnotherTypeReadAsTheDefault) {
    ScratchDir dir;
    Settings s(dir.file("settings.txt"));
    s.setString("name", "12");
    s.setInt("count", 3);
    s.setBool("flag", true);
    EXPECT_TRUE(s.getBool("missing", true));
    EXPECT_EQ(s.getInt("missing", 7), 7);
    EXPECT_EQ(s.getString("missing", "d"), "d");
    // No conversion takes place, even where the text looks like a number: the string `12` is as
    // good as missing to `getInt`. The checks below show the same for an int read as a string, and
    // for flags and ints read as each other.
    EXPECT_EQ(s.getInt("name", -1), -1);
    EXPECT_EQ(s.getString("count", "d"), "d");
    EXPECT_EQ(s.getInt("flag", 5), 5);
    EXPECT_FALSE(s.getBool("count", false));
}

TEST(Settings, RemovedKeysStayRemovedAfterReopening) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    {
        Settings s(path);
        s.setString("secretId", "abc");
        s.setString("userId", "42");
        s.remove("secretId");
        EXPECT_FALSE(s.has("secretId"));
    }
    // The reopened store shows that the removal was written to the file and not just applied in
    // memory.
    const Settings s(path);
    EXPECT_FALSE(s.has("secretId"));
    EXPECT_EQ(s.getString("userId"), "42");
}

TEST(Settings, EveryWriteReachesTheFileWithoutAnExplicitFlush) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    Settings writer(path);
    writer.setInt("score_character_saved", 4);
    // A second store opened on the same file while the first is still alive sees the value.
    EXPECT_EQ(Settings(path).getInt("score_character_saved"), 4);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// Used both for printed parameters and as part of the generated test names, where only letters,
// digits and underscores are allowed.
const char* writeStepName(Settings::WriteStep step) {
    switch (step) {
        case Settings::WriteStep::OpenTemporary:
            return "OpenTemporary";
        case Settings::WriteStep::WriteTemporary:
            return "WriteTemporary";
        case Settings::WriteStep::Rename:
            return "Rename";
        default:
            return "None";
    }
}

class SettingsInterruptedWrite : public ::testing::TestWithParam<Settings::WriteStep> {};

// Runs once for each step at which a write can fail. Whatever the step, the previous file must
// stay byte for byte and no temporary file may be left behind.
TEST_P(SettingsInterruptedWrite, LeavesTheOldFileUntouchedAndReportsFailure) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    Settings s(path);
    // A first successful write, so that there is an old file to protect.
    s.setInt("stage_num_saved", 3);
    const std::string before = readFile(path);

    LogRecorder logs;
    // Applies to one write only, which is why the `flush()` further down succeeds without
    // switching anything off.
    s.failNextWriteAt(GetParam());
    s.setInt("stage_num_saved", 4);
    EXPECT_FALSE(s.lastWriteSucceeded());
    EXPECT_EQ(readFile(path), before);
    // Memory holds 4 by now while the disk still says 3, so a fresh store is needed to see the
    // disk's side.
    EXPECT_EQ(Settings(path).getInt("stage_num_saved"), 3);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(logs.countContaining("settings:"), 1u);

    // The next write goes through and carries the value that failed before.
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(Settings(path).getInt("stage_num_saved"), 4);
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, SettingsInterruptedWrite,
                         ::testing::Values(Settings::WriteStep::OpenTemporary,
                                           Settings::WriteStep::WriteTemporary, Settings::WriteStep::Rename),
                         [](const auto& info) { return writeStepName(info.param); });

TEST(Settings, ATemporaryFileLeftByACrashIsIgnoredAndReplaced) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    { Settings(path).setInt("count_win_saved", 9); }
    // It says 1 where the real file says 9, so a store that read the leftover would be noticed.
    writeFile(path + ".tmp", "# zarvok settings 2\ni\tcount_win_saved\t1");  // torn, never renamed

    Settings s(path);
    EXPECT_EQ(s.getInt("count_win_saved"), 9);
    // The next write needs the same temporary name and must get past the leftover, which is gone
    // afterwards.
    s.setInt("count_lose_saved", 2);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    const Settings reopened(path);
    EXPECT_EQ(reopened.getInt("count_win_saved"), 9);
    EXPECT_EQ(reopened.getInt("count_lose_saved"), 2);
}

TEST(Settings, AReadOnlyFolderKeepsTheOldFileAndTheValuesInMemory) {
    // The superuser is not held back by folder permissions, so the write below would succeed and
    // the test would prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    Settings s(path);
    s.setString("userName", "old");
    ::chmod(dir.path().c_str(), 0555);
    LogRecorder logs;
    // With mode 0555 no file can be created or renamed in the folder, so the replacement cannot
    // take place although the settings file itself is writable.
    s.setString("userName", "new");
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_FALSE(s.lastWriteSucceeded());
    EXPECT_EQ(s.getString("userName"), "new");
    EXPECT_EQ(Settings(path).getString("userName"), "old");
}

struct DamagedCase {
    const char* name;
    const char* contents;
};
// Prints the name alone, as the contents may hold control bytes that would garble the test list.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsDamagedFile : public ::testing::TestWithParam<DamagedCase> {};

// The store gives up the whole file, not just the bad line, and keeps its bytes under another name
// for a later look.
TEST_P(SettingsDamagedFile, IsMovedAsideWithOneLogLineAndDefaultsAreUsed) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    writeFile(path, GetParam().contents);
    LogRecorder logs;
    Settings s(path);
    EXPECT_EQ(logs.countContaining("damaged"), 1u);
    // Sharper than the default check below it: some of these files do say `SoundMode` is true, so
    // only a missing key proves that nothing was taken from them.
    EXPECT_FALSE(s.has("SoundMode"));
    EXPECT_TRUE(s.getBool("SoundMode", true));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(readFile(path + ".damaged"), GetParam().contents);

    // The store works from scratch afterwards.
    s.setBool("SoundMode", false);
    // Unlike a path that is not a regular file, a damaged one does not make the store read-only,
    // since it has been moved out of the way.
    EXPECT_FALSE(Settings(path).getBool("SoundMode", true));
}

// The first byte of the binary case is a literal of its own because the `E` after it is a hex
// digit and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsDamagedFile,
    ::testing::Values(DamagedCase{"Empty", ""}, DamagedCase{"NoHeader", "SoundMode\ttrue\n"},
                      DamagedCase{"Binary",
                                  "\x7f"
                                  "ELF\x02\x01\x01\0\0\0"},
                      DamagedCase{"UnknownType", "# zarvok settings 2\nx\tSoundMode\ttrue\n"},
                      DamagedCase{"BadBool", "# zarvok settings 2\nb\tSoundMode\tmaybe\n"},
                      DamagedCase{"BadInt", "# zarvok settings 2\ni\tstage\t12abc\n"},
                      DamagedCase{"IntOutOfRange", "# zarvok settings 2\ni\tstage\t99999999999\n"},
                      DamagedCase{"BadEscape", "# zarvok settings 2\ns\tname\tab\\q\n"},
                      DamagedCase{"MissingValue", "# zarvok settings 2\ns\tname\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, ASecondDamagedFileDoesNotOverwriteTheFirstCopy) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    // Neither text has the header line, so both files count as damaged as soon as a store opens
    // them.
    writeFile(path, "first");
    { Settings s(path); }
    writeFile(path, "second");
    { Settings s(path); }
    EXPECT_EQ(readFile(path + ".damaged"), "first");
    // A taken name gets a number, starting at 2, so the older copy is kept.
    EXPECT_EQ(readFile(path + ".damaged.2"), "second");
}

TEST(Settings, FilesOfTheUntypedFirstFormatAreStillRead) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    // The user name holds a backslash and a `t`, so the older format used the same escapes and has
    // to be read back with a real tab.
    writeFile(path, "# zarvok settings 1\nSoundMode\tfalse\nsouthpawFlag\t1\nuserName\tka\\tte\n");
    Settings s(path);
    EXPECT_FALSE(s.getBool("SoundMode", true));
    EXPECT_EQ(s.getInt("southpawFlag"), 1);
    EXPECT_EQ(s.getString("userName"), "ka\tte");
    // Changing an unrelated key is enough to bring the whole file to the typed format, with the
    // older values carried over.
    s.setInt("other", 1);
    EXPECT_NE(readFile(path).find("# zarvok settings 2\n"), std::string::npos);
    EXPECT_EQ(Settings(path).getString("userName"), "ka\tte");
}

TEST(Settings, ConfigurationPathFollowsTheXdgRules) {
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied at once, because the pointers from `getenv` may no longer be valid after the `setenv`
    // calls below. From then on they only tell whether the variable was set.
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = savedHome ? savedHome : "";
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        const char* expected;
    };
    // Only an absolute path in the variable counts. Unset, empty and relative values all fall back
    // to `.config` under the home folder.
    const Case cases[] = {
        {"/x/conf", "/home/p", "/x/conf/zarvok/settings.txt"},
        {nullptr, "/home/p", "/home/p/.config/zarvok/settings.txt"},
        {"", "/home/p", "/home/p/.config/zarvok/settings.txt"},
        {"relative/conf", "/home/p", "/home/p/.config/zarvok/settings.txt"},
    };
    for (const auto& c : cases) {
        if (c.xdg)
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(eng::defaultSettingsPath("zarvok"), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    // A variable that was unset is unset again and not left empty, so later tests find the
    // environment as it was.
    if (savedXdg)
        ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    if (savedHome)
        ::setenv("HOME", home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(Settings, TheProcessStoreCanBeReplacedAndRestored) {
    ScratchDir dir;
    // Returns the store that was in place and hands over its ownership, so the test must keep it
    // until it gives it back.
    auto previous = eng::setSettings(std::make_unique<Settings>(dir.file("mine.txt")));
    eng::settings().setInt("k", 5);
    EXPECT_EQ(Settings(dir.file("mine.txt")).getInt("k"), 5);
    eng::setSettings(std::move(previous));
}

}  // namespace

namespace {

TEST(SettingsWriteBehind, ChangesReachTheDiskOnlyWhenPendingWritesAreFlushed) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    Settings s(path);
    s.setWriteBehind(true);
    // Sixteen changes without a single write: the file does not even exist until the flush, which
    // then writes them together.
    for (int i = 0; i < 16; ++i) s.setInt("count" + std::to_string(i), i);
    EXPECT_TRUE(s.hasPendingWrites());
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is written before the end of the tick";
    EXPECT_EQ(s.getInt("count15"), 15) << "reads see the change at once";

    EXPECT_TRUE(s.flushPending());
    EXPECT_FALSE(s.hasPendingWrites());
    EXPECT_EQ(Settings(path).getInt("count15"), 15);
}

TEST(SettingsWriteBehind, PendingChangesAreWrittenWhenTheStoreCloses) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    {
        Settings s(path);
        s.setWriteBehind(true);
        s.setBool("SoundMode", false);
        // Removing a key that does not exist must not disturb the change still waiting to be
        // written.
        s.remove("absent");
    }
    // The store was destroyed at the end of the block without a flush, so the value can only come
    // from its closing write.
    EXPECT_FALSE(Settings(path).getBool("SoundMode", true));
}

TEST(SettingsWriteBehind, TurningItOffWritesWhatIsPending) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    Settings s(path);
    s.setWriteBehind(true);
    s.setString("userName", "Tester");
    // Turning it off must flush by itself, since no later `flushPending()` can be counted on once
    // writes are immediate again.
    s.setWriteBehind(false);
    EXPECT_FALSE(s.hasPendingWrites());
    EXPECT_EQ(Settings(path).getString("userName"), "Tester");
}

}  // namespace

// Defined in `eng` because googletest finds it through the namespace of its argument, and down
// here because it needs `writeStepName` from above.
void eng::PrintTo(Settings::WriteStep step, std::ostream* os) {
    *os << writeStepName(step);
}
