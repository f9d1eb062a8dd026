// Protected credential storage: values by key that survive reopening, a file only the owner can
// read, separate from the settings, never in the log, and placed beside the settings store.
#include "eng/Credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "eng/Settings.h"

namespace {

using testsupport::LogRecorder;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Returns the permission bits alone, without the file type, or -1 if the file cannot be examined.
// No real mode equals -1, so a missing file fails the comparison.
int modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST(Credentials, ValuesSurviveReopeningAndCanBeRemoved) {
    ScratchDir dir;
    const std::string path = dir.file("credentials.txt");
    {
        // The first object ends with this block, so the values checked afterwards must have come
        // from the file.
        eng::Credentials c(path);
        EXPECT_FALSE(c.read("secretId").has_value());
        // Tab and newline also separate the fields and lines of the stored file, so a value
        // holding them comes back whole only if it is encoded on writing.
        EXPECT_TRUE(c.write("secretId", "s3cr\tet\n"));
        // An empty value is still a value: reading it later gives "" and not the "?" fallback of
        // an absent key.
        EXPECT_TRUE(c.write("other", ""));
    }
    eng::Credentials c(path);
    EXPECT_EQ(c.read("secretId").value_or("?"), "s3cr\tet\n");
    EXPECT_EQ(c.read("other").value_or("?"), "");
    EXPECT_TRUE(c.remove("secretId"));
    // Removing a key that does not exist counts as success, because the wanted state is already
    // reached.
    EXPECT_TRUE(c.remove("never-there"));
    EXPECT_FALSE(eng::Credentials(path).read("secretId").has_value());
}

TEST(Credentials, TheFileIsReadableByItsOwnerOnly) {
    ScratchDir dir;
    const std::string path = dir.file("credentials.txt");
    eng::Credentials(path).write("secretId", "abc");
    EXPECT_EQ(modeOf(path), 0600);

    // A file that arrived with wider permissions is narrowed when opened.
    const std::string copied = dir.file("copied.txt");
    writeFile(copied, "# zarvok settings 2\ns\tsecretId\tabc\n");
    ::chmod(copied.c_str(), 0644);
    // The mode is narrowed without any write: opening the store to read it is enough.
    EXPECT_EQ(eng::Credentials(copied).read("secretId").value_or(""), "abc");
    EXPECT_EQ(modeOf(copied), 0600);
}

TEST(Credentials, SecretsNeverReachTheLogEvenWhenWritesFail) {
    ScratchDir dir;
    LogRecorder logs;
    const std::string damaged = dir.file("damaged.txt");
    writeFile(damaged, "garbage with the-secret-value inside");
    eng::Credentials c(damaged);
    EXPECT_FALSE(c.read("secretId").has_value());
    // A store whose folder cannot be made: every write fails.
    writeFile(dir.file("plain-file"), "x");
    // A regular file stands where the folder should be, so creating the folder fails even for
    // root, which missing permissions would not ensure.
    eng::Credentials blocked(dir.file("plain-file/credentials.txt"));
    EXPECT_FALSE(blocked.write("secretId", "the-secret-value"));
    // Without this check the loop below would pass on an empty log and prove nothing.
    ASSERT_FALSE(logs.lines.empty());
    for (const auto& line : logs.lines) EXPECT_EQ(line.find("the-secret-value"), std::string::npos) << line;
}

TEST(Credentials, TheProcessStoreLivesBesideTheSettingsAndApartFromThem) {
    ScratchDir dir;
    // The default credentials path is taken from the settings store's folder, so the settings must
    // be installed before credentials() is asked. The conf folder does not exist yet; the first
    // write has to make it.
    auto previous = eng::setSettings(std::make_unique<eng::Settings>(dir.file("conf/settings.txt")));
    EXPECT_EQ(eng::credentials().filePath(), dir.file("conf/credentials.txt"));
    EXPECT_TRUE(eng::credentials().write("secretId", "abc123"));
    eng::settings().setString("userId", "42");
    EXPECT_EQ(readFile(dir.file("conf/settings.txt")).find("abc123"), std::string::npos);
    EXPECT_FALSE(eng::settings().has("secretId"));
    EXPECT_EQ(eng::Credentials(dir.file("conf/credentials.txt")).read("secretId").value_or(""), "abc123");

    // An installed store takes precedence until removed.
    auto before = eng::setCredentials(std::make_unique<eng::Credentials>(dir.file("own.txt")));
    EXPECT_EQ(eng::credentials().filePath(), dir.file("own.txt"));
    // Returning what was installed before brings the path derived from the settings back. This has
    // to happen before the settings themselves are put back in the last line.
    eng::setCredentials(std::move(before));
    EXPECT_EQ(eng::credentials().filePath(), dir.file("conf/credentials.txt"));
    eng::setSettings(std::move(previous));
}

}  // namespace
