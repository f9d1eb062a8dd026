// The service with the real game as its verifier: a fight recorded by the game and left before its
// end is no finished run, neither as submitted nor as the replay of a run claiming twelve wins; an
// edited byte, a changed character file and the replay of another player's run are each refused
// with their reason.
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <picojson.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "TestSupport.h"

extern char** environ;

namespace ranking::test {
namespace {

namespace fs = std::filesystem;
const std::string appKey = "ABCDEFGHIJKL";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the game with `args` (and the dummy SDL drivers); its exit code.
int runGame(const std::vector<std::string>& args) {
    std::vector<std::string> full = {ZARVOK_GAME_BINARY};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("SDL_", 0) != 0) env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string percentEncoded(const std::string& text) {
    std::ostringstream out;
    for (const unsigned char c : text) {
        if (std::isalnum(c))
            out << c;
        else
            out << '%' << std::hex << std::setw(2) << std::setfill('0') << int(c);
    }
    return out.str();
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    std::ostringstream out;
    for (const unsigned char b : digest) out << std::hex << std::setw(2) << std::setfill('0') << int(b);
    return out.str();
}

// The replay's line that starts with `keyword` and a space.
std::string lineOf(const std::string& replay, const std::string& keyword) {
    std::istringstream in(replay);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(keyword + " ", 0) == 0) return line;
    return "";
}

// A replay file is its text, or a header line "zarvok-replay VERSION zlib SIZE" and the text
// compressed with zlib. The text of either.
std::string replayText(const std::string& file) {
    const std::size_t eol = file.find('\n');
    std::istringstream head(file.substr(0, eol));
    std::string magic, version, packing;
    std::size_t size = 0;
    head >> magic >> version >> packing >> size;
    if (packing != "zlib") return file;
    std::string text(size, '\0');
    uLongf length = size;
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &length,
                   reinterpret_cast<const Bytef*>(file.data() + eol + 1),
                   static_cast<uLong>(file.size() - eol - 1)) != Z_OK)
        return "";
    text.resize(length);
    return text;
}

// `text` in the form of `original`: compressed with the same header when that was.
std::string asFile(const std::string& text, const std::string& original) {
    std::istringstream head(original.substr(0, original.find('\n')));
    std::string magic, version, packing;
    head >> magic >> version >> packing;
    if (packing != "zlib") return text;
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), Z_BEST_COMPRESSION);
    packed.resize(size);
    return magic + " " + version + " zlib " + std::to_string(text.size()) + "\n" + packed;
}

// A fight recorded by the game opened without the title has no registered player. The same
// replay as recorded by player `userId`: its player line names the id, its check line matches.
std::string recordedBy(const std::string& file, const std::string& userId, const std::string& character) {
    const std::string replay = replayText(file);
    std::string body = replay.substr(0, replay.rfind("check "));
    const std::string line = lineOf(body, "player");
    std::ostringstream player;
    player << "player " << std::quoted(userId) << ' ' << std::quoted(character);
    body.replace(body.find(line), line.size(), player.str());
    return asFile(body + "check " + sha256Hex(body) + "\n", file);
}

class RankingGameVerifier : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        // Readable by the verifier's user (a service started as root runs the game as nobody).
        fs::permissions(dir_->path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
        const fs::path input = dir_->path() / "input.txt";
        // Pause, then "Save & Back": a single-player fight of the first stage left unfinished.
        std::ofstream(input) << "400 down 760 40\n401 up 760 40\n430 down 290 150\n431 up 290 150\n";
        const fs::path replay = dir_->path() / "fight.replay";
        const int code =
            runGame({"--config-dir", (dir_->path() / "config").string(), "--resources", ZARVOK_GAME_RESOURCES,
                     "--headless", "--frames", "500", "--fight", "--mode", "0", "--seed", "7", "--input",
                     input.string(), "--record", replay.string()});
        ASSERT_EQ(code, 0) << "the game could not record a fight";
        replay_ = readFile(replay);
        std::istringstream player(lineOf(replayText(replay_), "player"));
        std::string keyword, userId;
        player >> keyword >> std::quoted(userId) >> std::quoted(character_);
        ASSERT_FALSE(character_.empty()) << replay_;
    }

    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // A service on its own database with the game (and `resources`) as its verifier.
    std::unique_ptr<ServiceUnderTest> startService(const std::string& name, const std::string& resources) {
        ServiceSettings settings;
        settings.appKeys = {appKey};
        settings.registrationsPerMinute = settings.submissionsPerMinute = settings.uploadsPerMinute = 0;
        VerifierSettings verifier;
        verifier.program = ZARVOK_GAME_BINARY;
        verifier.resources = resources;
        verifier.workers = 4;
        verifier.wallTime = std::chrono::seconds(240);
        verifier.cpuSeconds = 240;
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers' run-time reserves far more address space than any limit would allow; leaks
        // are the game's own tests' business.
        verifier.memoryBytes = 0;
        verifier.extraEnvironment = {"ASAN_OPTIONS=detect_leaks=0"};
#endif
        return std::make_unique<ServiceUnderTest>(openStorage((dir_->path() / (name + ".db")).string()),
                                                  settings, HttpSettings{}, verifier);
    }

    struct Player {
        std::string id, secret;
    };

    static Player registerPlayer(ServiceUnderTest& service, const std::string& nickname) {
        const auto res = service.get("/makeuser_zarvok02?app_key=" + appKey + "&nickname=" + nickname);
        picojson::value v;
        picojson::parse(v, res->body);
        return {v.get("id").to_str(), v.get("secret_id").to_str()};
    }

    // Submits the recorded fight's run as it stands (nothing won yet: `finished` false), or as the
    // run of twelve plain K.O. wins the replay is claimed to be; the answer's status and place text.
    static std::pair<int, std::string> submit(ServiceUnderTest& service, const Player& who, bool finished) {
        std::string q = "/makescore_zarvok02?app_key=" + appKey + "&id=" + who.id +
                        "&secret_id=" + who.secret + "&code01=" + percentEncoded(character_) + "&code02=----";
        for (std::size_t f = 0; f < RunFieldCount; ++f) {
            const int value = !finished ? 0 : f == ScoreSum ? 960 : f == CountKo ? 12 : 0;
            q += std::string("&") + runFieldNames[f] + "=" + std::to_string(value);
        }
        const auto res = service.get(q);
        picojson::value v;
        picojson::parse(v, res->body);
        return {res->status, v.get("result").to_str()};
    }

    static std::int64_t upload(ServiceUnderTest& service, const Player& who, const std::string& place,
                               const std::string& replay) {
        const auto res = service.post("/uploadreplay_zarvok02?app_key=" + appKey + "&id=" + who.id +
                                          "&secret_id=" + who.secret + "&place=" + place,
                                      replay);
        EXPECT_EQ(res->status, 200) << res->body;
        // Each upload follows its submission: the player's newest run is the one it names.
        std::int64_t run = 0;
        for (const RankingRow& row : service.storage().topRuns(100))
            if (row.publicId == who.id) run = std::max(run, row.runId);
        return run;
    }

    static ReplayRecord outcome(ServiceUnderTest& service, std::int64_t run) {
        for (int i = 0; i < 12000; ++i) {  // the verifier's own time limit ends it sooner
            const auto record = service.storage().replayOfRun(run);
            if (record && record->status != ReplayStatus::Pending) return *record;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {ReplayStatus::Pending, "still pending"};
    }

    static TempDir* dir_;
    static std::string replay_;
    static std::string character_;
};

TempDir* RankingGameVerifier::dir_ = nullptr;
std::string RankingGameVerifier::replay_;
std::string RankingGameVerifier::character_;

TEST_F(RankingGameVerifier, AnUnfinishedRunAndEveryForgeryAreRefusedWithTheirReason) {
    ASSERT_FALSE(character_.empty()) << "no recorded fight";
    // A resources folder whose player character file has one more line than when it was recorded.
    const fs::path changed = dir_->path() / "changed-resources";
    fs::create_directories(changed);
    for (const auto& entry : fs::directory_iterator(ZARVOK_GAME_RESOURCES))
        if (entry.path().filename() != "xml")
            fs::create_directory_symlink(entry.path(), changed / entry.path().filename());
    fs::copy(fs::path(ZARVOK_GAME_RESOURCES) / "xml", changed / "xml", fs::copy_options::recursive);
    std::istringstream files(lineOf(replayText(replay_), "files"));
    std::string keyword, playerFile;
    files >> keyword >> playerFile;
    ASSERT_TRUE(fs::exists(changed / playerFile)) << playerFile;
    std::ofstream(changed / playerFile, std::ios::app) << "\n";

    auto service = startService("ranking", ZARVOK_GAME_RESOURCES);
    auto changedService = startService("changed", changed.string());
    const Player alice = registerPlayer(*service, "alice");
    const Player bob = registerPlayer(*service, "bob");
    const Player carol = registerPlayer(*changedService, "carol");
    const std::string byAlice = recordedBy(replay_, alice.id, character_);
    std::string edited = byAlice;
    const std::size_t middle = edited.size() / 2;
    edited[middle] = edited[middle] == '1' ? '2' : '1';

    struct Case {
        const char* name;
        ServiceUnderTest& service;
        std::int64_t run;
        const char* reason;  // part of the refusal
    };
    // The fight left unfinished cannot be submitted as the run it is.
    EXPECT_EQ(submit(*service, alice, false).first, 422);
    // Each run is submitted just before its upload, so the upload names it by its place.
    const auto finishedRun = [&](ServiceUnderTest& on, const Player& who) {
        const auto [status, place] = submit(on, who, true);
        EXPECT_EQ(status, 200) << place;
        return place;
    };
    const std::int64_t unfinished = upload(*service, alice, finishedRun(*service, alice), byAlice);
    const std::int64_t oneByte = upload(*service, alice, finishedRun(*service, alice), edited);
    // The same replay again, for another run of hers: refused at once (one replay, one run).
    const auto again =
        service->post("/uploadreplay_zarvok02?app_key=" + appKey + "&id=" + alice.id +
                          "&secret_id=" + alice.secret + "&place=" + finishedRun(*service, alice),
                      byAlice);
    EXPECT_EQ(again->status, 409) << again->body;
    // Her replay in its uncompressed form (other bytes, the same fights) sent by another player.
    const std::int64_t otherPlayer = upload(*service, bob, finishedRun(*service, bob), replayText(byAlice));
    const std::int64_t changedFile = upload(*changedService, carol, finishedRun(*changedService, carol),
                                            recordedBy(replay_, carol.id, character_));
    const Case cases[] = {
        {"the unfinished fight's replay for a finished run", *service, unfinished, "no finished run"},
        {"one edited byte", *service, oneByte, "the replay does not verify"},
        {"replay of another player's run", *service, otherPlayer, "recorded by another player"},
        {"changed character file", *changedService, changedFile, "has changed"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.run, 0) << c.name;
        const ReplayRecord record = outcome(c.service, c.run);
        EXPECT_EQ(record.status, ReplayStatus::Refused) << c.name;
        EXPECT_NE(record.reason.find(c.reason), std::string::npos) << c.name << ": " << record.reason;
    }
    const auto res = service->get("/genrateranking_zarvok02?app_key=" + appKey);
    picojson::value rows;
    picojson::parse(rows, res->body);
    for (const auto& row : rows.get<picojson::array>())
        EXPECT_FALSE(row.get("verified").get<bool>()) << row.serialize();
}

// The game opened straight on a finished run's summary (--finish-run) or on a fight (--fight)
// uses the identity stored in its configuration: the score reaches the service, the fight's replay
// names the player.
TEST_F(RankingGameVerifier, AFightOpenedDirectlyUsesTheStoredIdentity) {
    auto service = startService("direct", ZARVOK_GAME_RESOURCES);
    const Player dana = registerPlayer(*service, "dana");
    const fs::path config = dir_->path() / "dana-config";
    fs::create_directories(config);
    std::ofstream(config / "settings.txt")
        << "# zarvok settings 2\ns\tuserName\tdana\ns\tuserId\t" << dana.id << "\n";
    std::ofstream(config / "credentials.txt") << "# zarvok settings 2\ns\tsecretId\t" << dana.secret << "\n";
    fs::permissions(config / "credentials.txt", fs::perms::owner_read | fs::perms::owner_write);
    const fs::path input = dir_->path() / "summary-ok.txt";
    std::ofstream(input) << "30 down 710 30\n31 up 710 30\n";
    const std::vector<std::string> common = {"--config-dir",
                                             config.string(),
                                             "--resources",
                                             ZARVOK_GAME_RESOURCES,
                                             "--headless",
                                             "--service-base-address",
                                             "http://127.0.0.1:" + std::to_string(service->port()) + "/",
                                             "--app-key",
                                             appKey};
    std::vector<std::string> finish = common;
    finish.insert(finish.end(), {"--frames", "600", "--finish-run", "--input", input.string()});
    ASSERT_EQ(runGame(finish), 0);
    bool sent = false;
    for (int i = 0; i < 250 && !sent; ++i) {
        for (const RankingRow& row : service->storage().topRuns(100))
            sent |= row.publicId == dana.id && row.run.values[CountKo] == 12;
        if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(sent) << "the finished run's score did not reach the service";

    const fs::path replay = dir_->path() / "dana.replay";
    std::vector<std::string> fight = common;
    fight.insert(fight.end(), {"--frames", "60", "--fight", "--record", replay.string()});
    ASSERT_EQ(runGame(fight), 0);
    std::istringstream player(lineOf(replayText(readFile(replay)), "player"));
    std::string keyword, userId;
    player >> keyword >> std::quoted(userId);
    EXPECT_EQ(userId, dana.id);
}

}  // namespace
}  // namespace ranking::test
