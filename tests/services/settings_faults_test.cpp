// The settings store against files it did not write: unreadable ones, the older untyped format,
// another copy of the game writing the same folder, links, FIFOs and CR LF line ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

#include "TestSupport.h"
#include "eng/Settings.h"

namespace {

namespace fs = std::filesystem;
using eng::Settings;
using testsupport::LogRecorder;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// A header with the format number, then one record a line: type letter, key and value, parted by
// tabs. The `userId` is all digits but typed `s`, so it must be read as a string.
const std::string kStoredRun =
    "# zarvok settings 2\ns\tuserName\tKai\ns\tuserId\t1234\ni\tstage_num_saved\t5\nb\tSoundMode\ttrue\n";

// Runs `body` in a child process that cannot read files it does not own (the superuser reads
// everything, so it becomes "nobody" first). The child's exit code is its result.
int runAsAnotherUser(const std::function<bool()>& body) {
    // A failed expectation inside the child would stay in its copy of the test state, so the body
    // returns a bool and the exit code carries it to the parent.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group has to change first, because after giving up the superuser's id the process
        // may no longer change its group. Code 3 keeps this failure apart from a body that
        // returned false.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 0 means the body held, 1 that it did not, 3 that the user could not be changed, and 2 that
    // the child died from a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

TEST(SettingsFaults, AFileOfAnotherUserIsNeverWrittenOver) {
    ScratchDir dir;
    ::chmod(dir.path().c_str(), 0777);  // the other user may create files beside it
    const std::string path = dir.file("settings.txt");
    writeFile(path, kStoredRun);
    ::chmod(path.c_str(), 0600);
    // An owner without superuser rights cannot switch to another user, so taking away all
    // permissions stands in for it.
    if (::geteuid() != 0) ::chmod(path.c_str(), 0);  // no superuser: unreadable to ourselves
    const int code = runAsAnotherUser([&] {
        LogRecorder logs;
        Settings s(path);
        // The change reaches memory only, which is why the getter returns false below while the
        // write counts as failed.
        s.setBool("SoundMode", false);
        // One log line says the file is left as it is.
        return logs.countContaining("leaving the file as it is") == 1 && s.isReadOnly() &&
               !s.lastWriteSucceeded() && !s.getBool("SoundMode", true);
    });
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(code, 0);
    // Read after the mode is back at 0600, since with mode 0 the test itself could not open the
    // file.
    EXPECT_EQ(readFile(path), kStoredRun);
}

// One kind of path that must be left alone: `make` puts it in place, and `unchanged` tells
// afterwards whether it is still the same kind of thing.
struct NotARegularFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::function<bool(const std::string& path)> unchanged;
};

TEST(SettingsFaults, AFifoADeviceOrAFolderIsNeitherReadNorReplaced) {
    const NotARegularFile cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const std::string& p) { return fs::is_fifo(p); }},
        {"link to an endless device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         [](const std::string& p) { return fs::is_symlink(p) && fs::read_symlink(p) == "/dev/zero"; }},
        {"folder", [](const std::string& p) { fs::create_directory(p); },
         [](const std::string& p) { return fs::is_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = dir.file("settings.txt");
        c.make(path);
        LogRecorder logs;
        // Reading would block on the FIFO and never finish on the device, so the kind of file has
        // to be known before any content is read.
        Settings s(path);  // returns at once: a FIFO with no writer does not hold up start-up
        EXPECT_EQ(logs.countContaining("not a regular file"), 1u);
        EXPECT_TRUE(s.isReadOnly());
        s.setInt("stage_num_saved", 2);
        EXPECT_EQ(s.getInt("stage_num_saved"), 2);  // kept for the run
        EXPECT_FALSE(s.lastWriteSucceeded());
        EXPECT_TRUE(c.unchanged(path));
    }
}

TEST(SettingsFaults, AFileTooLargeToBeSettingsIsMovedAside) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    // About two million characters in an otherwise well-formed record, so the size alone is what
    // gets the file rejected.
    writeFile(path, "# zarvok settings 2\ns\tuserName\t" + std::string(2 << 20, 'x') + "\n");
    LogRecorder logs;
    Settings s(path);
    EXPECT_EQ(logs.countContaining("damaged"), 1u);
    EXPECT_TRUE(fs::exists(path + ".damaged"));
    EXPECT_FALSE(s.has("userName"));
}

TEST(SettingsFaults, UntypedValuesOfTheOlderFormatKeepTheirTypesWhenRewritten) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    // In this format a record is just key and value, so nothing in the file tells whether `1234`
    // is a number or a string.
    writeFile(path,
              "# zarvok settings 1\nSoundMode\ttrue\nsouthpawFlag\t1\nstage_num_saved\t5\nuserName\tKai\n"
              "userId\t1234\nneverReadCount\t7\nneverReadFlag\tfalse\nneverReadName\tRyo\n");
    {
        // As the title does: the values are read with their getters, then the sound is switched.
        Settings s(path);
        EXPECT_EQ(s.getInt("southpawFlag"), 1);
        EXPECT_EQ(s.getInt("stage_num_saved"), 5);
        EXPECT_EQ(s.getString("userName"), "Kai");
        EXPECT_EQ(s.getString("userId"), "1234");
        EXPECT_TRUE(s.getBool("SoundMode", false));
        // This change rewrites the whole file in the typed format, so each untyped value has to be
        // given a type now.
        s.setBool("SoundMode", false);
    }
    // A new store sees only the file, so what follows checks the types that were written and not
    // those remembered in memory.
    const Settings s(path);
    EXPECT_FALSE(s.getBool("SoundMode", true));
    EXPECT_EQ(s.getInt("southpawFlag"), 1);
    EXPECT_EQ(s.getInt("stage_num_saved"), 5);
    EXPECT_EQ(s.getString("userName"), "Kai");
    EXPECT_EQ(s.getString("userId"), "1234");  // digits read as a string stay a string
    // These keys were never asked for before the rewrite, yet they must still answer to the getter
    // that suits their text: a number, a flag and a name.
    EXPECT_EQ(s.getInt("neverReadCount"), 7);
    EXPECT_FALSE(s.getBool("neverReadFlag", true));
    EXPECT_EQ(s.getString("neverReadName"), "Ryo");
}

TEST(SettingsFaults, TwoCopiesOnOneFolderKeepEachOthersChanges) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    writeFile(path, kStoredRun);
    // Both load stage 5 before either one writes, which is what makes the second copy's picture of
    // the file out of date.
    Settings first(path), second(path);
    first.setInt("stage_num_saved", 6);  // the first copy saves its run
    // Only the changed key may be carried into the file. Writing the whole copy held in memory
    // would put the stage back from 6 to 5.
    second.setBool("SoundMode", false);  // the second, still holding stage 5, switches the sound
    second.remove("userId");
    // The first copy still holds `userId` from its own load. The removal has to survive this write
    // as well.
    first.setString("userName", "Kai2");

    const Settings reopened(path);
    EXPECT_EQ(reopened.getInt("stage_num_saved"), 6);
    EXPECT_FALSE(reopened.getBool("SoundMode", true));
    EXPECT_FALSE(reopened.has("userId"));
    EXPECT_EQ(reopened.getString("userName"), "Kai2");
    // The first copy sees the second one's changes after its own write.
    EXPECT_FALSE(first.getBool("SoundMode", true));
}

TEST(SettingsFaults, TwoProcessesWritingAtOnceLoseNoKey) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    constexpr int kKeys = 60;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        if (writers[w] == 0) {
            Settings s(path);
            // Write-behind is off, so each of the 60 calls writes the file while the other process
            // does the same. Distinct prefixes keep the keys apart: `w0_0` to `w0_59` and `w1_0`
            // to `w1_59`.
            for (int i = 0; i < kKeys; ++i) s.setInt("w" + std::to_string(w) + "_" + std::to_string(i), i);
            ::_exit(s.lastWriteSucceeded() ? 0 : 1);
        }
    }
    // Both writers must have ended before the file is read, or keys still to come would look lost.
    for (const pid_t pid : writers) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const Settings s(path);
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < kKeys; ++i) {
            // The default -1 is never a stored value. With 0 as the default, losing `w0_0`, whose
            // value is 0, would go unseen.
            EXPECT_EQ(s.getInt("w" + std::to_string(w) + "_" + std::to_string(i), -1), i) << w << " " << i;
        }
    }
}

TEST(SettingsFaults, ALinkedSettingsFileIsWrittenThroughToItsTarget) {
    ScratchDir dir;
    fs::create_directory(dir.path() / "real");
    const std::string target = dir.file("real/kept.txt");
    writeFile(target, kStoredRun);
    const std::string link = dir.file("settings.txt");
    // The target is relative and so counts from the link's own folder, not from the working
    // directory of the process.
    fs::create_symlink("real/kept.txt", link);
    Settings(link).setInt("stage_num_saved", 7);
    // Renaming a new file onto the link's path would replace the link itself, so the store has to
    // write at the place it points to.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Settings(target).getInt("stage_num_saved"), 7);
    EXPECT_EQ(Settings(target).getString("userName"), "Kai");
}

TEST(SettingsFaults, AFileWithCrLfLineEndsIsRead) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    writeFile(path,
              "# zarvok settings 2\r\ns\tuserName\tKai\r\ni\tstage_num_saved\t5\r\nb\tSoundMode\tfalse\r\n");
    LogRecorder logs;
    const Settings s(path);
    // A carriage return left on the value would turn the flag into `false\r`, which is not a valid
    // bool.
    EXPECT_EQ(logs.countContaining("damaged"), 0u);
    EXPECT_EQ(s.getString("userName"), "Kai");
    EXPECT_EQ(s.getInt("stage_num_saved"), 5);
    EXPECT_FALSE(s.getBool("SoundMode", true));
}

// The payload written with generation `g`: its length and letter follow g, so a record mixed
// from two writes shows.
std::string payloadFor(int g) {
    // Generation 1 gives 101 times `b` and generation 26 gives 126 times `a`. The length stays
    // between 100 and 999.
    return std::string(static_cast<std::size_t>(100 + g % 900), static_cast<char>('a' + g % 26));
}

TEST(SettingsFaults, AWriterKilledAtRandomMomentsLeavesTheOldOrTheNewRecord) {
    ScratchDir dir;
    const std::string path = dir.file("settings.txt");
    std::mt19937 rng(20261224);
    // Up to 15 ms, so that kills can fall anywhere from before the child has opened the store to
    // well into its writes.
    std::uniform_int_distribution<int> delayMicros(0, 15000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int kills = 0, torn = 0, lastSeen = 0;
    for (; kills < 300 && std::chrono::steady_clock::now() < deadline; ++kills) {
        const pid_t writer = ::fork();
        if (writer == 0) {
            Settings s(path);
            // Joins the number and its payload into one write at `flushPending()`. Written
            // separately, a kill between the two would leave a new number beside an old payload
            // and count as torn.
            s.setWriteBehind(true);
            const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // Goes on from the stored number, so generations grow across the kills and a smaller
            // one found later means an older file came back.
            for (int g = s.getInt("generation") + 1; std::chrono::steady_clock::now() < stop; ++g) {
                s.setInt("generation", g);
                s.setString("payload", payloadFor(g));
                s.flushPending();
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
        ::kill(writer, SIGKILL);
        int status = 0;
        ::waitpid(writer, &status, 0);

        // Opened only after the killed child has been waited for, so no writer is active during
        // the check.
        const Settings s(path);
        const int g = s.getInt("generation");
        // A torn record would be moved aside on opening, so the `.damaged` file counts as evidence
        // too. Generation 0 means no write was completed yet, and then there must be no payload
        // either.
        const bool whole = !fs::exists(path + ".damaged") &&
                           (g == 0 ? !s.has("payload") : s.getString("payload") == payloadFor(g));
        // An equal number is fine: that child was killed before it finished a write.
        if (!whole || g < lastSeen) ++torn;
        lastSeen = g;
    }
    std::cout << "settings writer killed " << kills << " times, " << lastSeen << " records written, " << torn
              << " torn or older files\n";
    EXPECT_GE(kills, 100);
    // Without this, a run in which each child died before its first write would pass having tested
    // nothing.
    EXPECT_GT(lastSeen, 0);
    EXPECT_EQ(torn, 0);
}

}  // namespace
