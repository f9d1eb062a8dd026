// Every kind of file the game reads, named by a FIFO without a writer, a link to /dev/zero or a
// file larger than its kind can be: each is refused at once (never waited on, never read whole),
// with a log line naming the file, and the game keeps what it had (defaults, nothing loaded).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CaseNames.h"
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "GameManager.h"
#include "KeyBindings.h"
#include "OnlineProtocol.h"
#include "ReplayFile.h"
#include "eng/Credentials.h"
#include "eng/Files.h"
#include "eng/Host.h"
#include "eng/Log.h"
#include "eng/Particles.h"
#include "eng/Settings.h"

namespace {

namespace fs = std::filesystem;

enum class Bad { Fifo, EndlessDevice, Oversized };

struct Kind {
    const char* name;
    const char* fileName;  // in the case's folder
    eng::FileKind kind;
    // Reads the file as the game does; true when the game took it as missing or refused it
    // (defaults kept, nothing loaded).
    std::function<bool(const fs::path& folder, const fs::path& file)> readRefuses;
    // The reader hands the refusal naming the file to its caller (readRefuses checks the message),
    // which shows or prints it, instead of logging it: the desktop program stops with it, the
    // replays list shows it on the row and logs it from the main thread.
    bool reportedToCaller = false;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"settings", "settings.txt", eng::FileKind::Settings,
         [](const fs::path&, const fs::path& file) {
             const eng::Settings s(file.string());
             return s.getString("userName", "none") == "none";
         }},
        {"credentials", "credentials.txt", eng::FileKind::Credentials,
         [](const fs::path&, const fs::path& file) {
             const eng::Credentials c(file.string());
             return !c.read("secretId").has_value();
         }},
        {"online configuration", OnlineConfig::kFileName, eng::FileKind::Config,
         [](const fs::path& folder, const fs::path&) {
             const OnlineConfig c = OnlineConfig::load(folder.string(), {});
             return c.serviceBaseAddress == OnlineConfig::kDefaultServiceBaseAddress &&
                    c.appKey == OnlineConfig::kDefaultAppKey;
         }},
        {"controls", KeyBindings::kFileName, eng::FileKind::Config,
         [](const fs::path& folder, const fs::path&) {
             return KeyBindings::load(folder.string()).keys == KeyBindings::defaults().keys;
         }},
        {"replay", "a-fight.replay", eng::FileKind::Replay,
         [](const fs::path&, const fs::path& file) {
             std::string error;
             return !readReplayFile(file.string(), error).has_value() &&
                    error.find(file.string()) != std::string::npos;
         },
         true},
        {"character", "chara.xml", eng::FileKind::Character,
         [](const fs::path&, const fs::path& file) {
             return !GameManager::validateCharacterFile(file.string()).ok;
         }},
        {"tutorial page", "page.html", eng::FileKind::Page,
         [](const fs::path&, const fs::path& file) {
             return !eng::files().readAll(file.string(), eng::FileKind::Page).has_value();
         }},
        {"particles", "effect.plist", eng::FileKind::Particles,
         [](const fs::path&, const fs::path& file) {
             eng::ParticleConfig config;
             return !eng::loadParticleConfig(file.string(), config);
         }},
        {"input script", "input.txt", eng::FileKind::InputScript,
         [](const fs::path&, const fs::path& file) {
             eng::InputScript script;
             std::string error;
             return !eng::InputScript::load(file.string(), script, error) &&
                    error.find(file.string()) != std::string::npos;
         },
         true},
    };
    return all;
}

// Makes `file` the bad file; a size past the cap costs no disk (a sparse file).
void make(Bad bad, const fs::path& file, eng::FileKind kind) {
    switch (bad) {
        case Bad::Fifo:
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            break;
        case Bad::EndlessDevice:
            fs::create_symlink("/dev/zero", file);
            break;
        case Bad::Oversized: {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(eng::maxFileBytes(kind) + 1)), 0);
            ::close(fd);
            break;
        }
    }
}

struct Case {
    std::string name;
    std::size_t kind;
    Bad bad;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (std::size_t k = 0; k < kinds().size(); ++k) {
        out.push_back({std::string(kinds()[k].name) + " named by a fifo", k, Bad::Fifo});
        out.push_back({std::string(kinds()[k].name) + " linked to dev zero", k, Bad::EndlessDevice});
        out.push_back({std::string(kinds()[k].name) + " past its size", k, Bad::Oversized});
    }
    return out;
}

class BoundedFiles : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("zarvok-bounded-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        previous_ = eng::setLogSink([this](eng::LogLevel, const std::string& line) {
            const std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    void TearDown() override {
        eng::setLogSink(previous_);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::size_t linesNaming(const std::string& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::size_t n = 0;
        for (const std::string& line : lines_) n += line.find(path) != std::string::npos ? 1 : 0;
        return n;
    }

    fs::path folder_;

  private:
    static inline int counter_ = 0;
    eng::LogSink previous_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST_P(BoundedFiles, AreRefusedAtOnceWithALogLineNamingTheFile) {
    const Kind& kind = kinds()[GetParam().kind];
    const Bad bad = GetParam().bad;
    const fs::path file = folder_ / kind.fileName;
    make(bad, file, kind.kind);
    if (HasFatalFailure()) return;

    // A reader that waits on the FIFO is released by a writer after the deadline, so a fault fails
    // the case instead of hanging the suite.
    auto reading = std::async(std::launch::async, [&] { return kind.readRefuses(folder_, file); });
    const bool finished = reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!finished && bad == Bad::Fifo) {
        const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    const bool refused = reading.get();
    EXPECT_TRUE(finished) << kind.name << ": the read waited on the file";
    EXPECT_TRUE(refused) << kind.name << ": the file was taken as valid";
    if (!kind.reportedToCaller) {
        EXPECT_GE(linesNaming(file.string()), 1u) << kind.name << ": no log line names the file";
        EXPECT_LE(linesNaming(file.string()), 2u) << kind.name << ": the refusal is logged over and over";
    }
    // The settings store (and the credentials over it) moves a damaged file aside; nothing else is
    // touched.
    const bool movesAside = kind.kind == eng::FileKind::Settings || kind.kind == eng::FileKind::Credentials;
    if (bad == Bad::Oversized && !movesAside) {
        EXPECT_EQ(fs::file_size(file), eng::maxFileBytes(kind.kind) + 1) << "the file is left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BoundedFiles, testing::ValuesIn(cases()), casenames::ByName());

}  // namespace
