// The game with one asset missing or damaged: a picture, a sound, the font, a character file, a
// tutorial page. Each gives a placeholder, silence or an error board with a log line naming the
// file, and the game goes on; none may crash it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "AppDelegate.h"
#include "GameManager.h"
#include "Roster.h"
#include "eng/Director.h"
#include "eng/Host.h"
#include "eng/Log.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The build's resources as links, with the files of `damaged` replaced (or, for nullopt, left out).
class DamagedResources {
  public:
    explicit DamagedResources(const std::map<std::string, std::optional<std::string>>& damaged) {
        std::string pattern = (fs::temp_directory_path() / "zarvok-damaged-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        link(ZARVOK_TEST_RESOURCES, root_ / "res", damaged, "");
    }
    ~DamagedResources() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path resources() const { return root_ / "res"; }
    fs::path settings() const { return root_ / "settings.txt"; }

  private:
    // Mirrors `from` into `to`: folders that hold a damaged file are made, every other entry linked.
    static void link(const fs::path& from, const fs::path& to,
                     const std::map<std::string, std::optional<std::string>>& damaged,
                     const std::string& prefix) {
        fs::create_directories(to);
        for (const auto& entry : fs::directory_iterator(from)) {
            const std::string name = prefix + entry.path().filename().string();
            const auto it = damaged.find(name);
            if (it != damaged.end()) {
                if (it->second) std::ofstream(to / entry.path().filename(), std::ios::binary) << *it->second;
                continue;
            }
            bool holdsDamaged = false;
            for (const auto& [file, contents] : damaged)
                holdsDamaged = holdsDamaged || file.rfind(name + "/", 0) == 0;
            if (entry.is_directory() && holdsDamaged) {
                link(entry.path(), to / entry.path().filename(), damaged, name + "/");
            } else {
                fs::create_symlink(entry.path(), to / entry.path().filename());
            }
        }
    }
    fs::path root_;
};

// The first picture sheet of character 1, as its file names it.
std::string firstSheetOfCharacterOne() {
    const std::string xml = readText(fs::path(ZARVOK_TEST_RESOURCES) / characterFileFor(1));
    const auto start = xml.find("<imagefile00>") + 13;
    return xml.substr(start, xml.find("</imagefile00>") - start);
}

std::string nestedPage(int depth) {
    std::string html;
    for (int i = 0; i < depth; ++i) html += "<div>";
    return html + "deep";
}

enum class Start { Fight, Tutorial };
enum class Damage { Missing, Garbage, CutInHalf, NestedTooDeep, FarTooWide };

// The character file and the first picture sheet of character 1 are named by these stand-ins, as
// their names are read from the resources when the case runs.
constexpr const char* kCharacterOne = "@character";
constexpr const char* kSheetOfCharacterOne = "@sheet";

struct DamagedCase {
    const char* what;
    const char* file;
    Damage damage;
    Start start;
    bool logged = true;  // a log line names the file (garbage that still decodes or shows needs none)
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.what;
}

// What the damaged file holds instead, or nullopt when it is left out.
std::optional<std::string> damagedContents(Damage damage, const std::string& file) {
    switch (damage) {
        case Damage::Missing:
            return std::nullopt;
        case Damage::Garbage:
            return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xff\xff\xff", 20) +
                   std::string(300, '\xa5');
        case Damage::CutInHalf: {
            const std::string text = readText(fs::path(ZARVOK_TEST_RESOURCES) / file);
            return text.substr(0, text.size() / 2);
        }
        case Damage::NestedTooDeep:
            return nestedPage(20000);
        case Damage::FarTooWide:
            return "<div style=\"width:2000000px;height:20000px\">wide</div>";
    }
    return std::nullopt;
}

const DamagedCase kDamagedCases[] = {
    {"a missing fighter picture", kSheetOfCharacterOne, Damage::Missing, Start::Fight},
    {"a fighter picture of garbage", kSheetOfCharacterOne, Damage::Garbage, Start::Fight},
    {"a missing sound", "sound/hit_dosh.mp3", Damage::Missing, Start::Fight},
    {"a sound of garbage", "sound/shu.mp3", Damage::Garbage, Start::Fight, false},
    {"the font of garbage", "fonts/Coda-Heavy.ttf", Damage::Garbage, Start::Fight},
    {"a missing font", "fonts/Coda-Heavy.ttf", Damage::Missing, Start::Tutorial},
    {"a missing character file", kCharacterOne, Damage::Missing, Start::Fight},
    {"a character file cut in half", kCharacterOne, Damage::CutInHalf, Start::Fight},
    {"a character file of garbage", kCharacterOne, Damage::Garbage, Start::Fight},
    {"a missing tutorial page", "tutorial/e_index.html", Damage::Missing, Start::Tutorial},
    {"a tutorial page of garbage", "tutorial/e_index.html", Damage::Garbage, Start::Tutorial, false},
    {"a tutorial page nested too deep", "tutorial/e_index.html", Damage::NestedTooDeep, Start::Tutorial},
    {"a tutorial page far too wide", "tutorial/e_index.html", Damage::FarTooWide, Start::Tutorial},
};

class DamagedAssets : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedAssets, GiveAPlaceholderOrAnErrorBoardAndTheGameGoesOn) {
    {
        const DamagedCase& c = GetParam();
        const std::string file = c.file == std::string(kCharacterOne)          ? characterFileFor(1)
                                 : c.file == std::string(kSheetOfCharacterOne) ? firstSheetOfCharacterOne()
                                                                               : c.file;
        const DamagedResources res({{file, damagedContents(c.damage, file)}});
        std::vector<std::string> logs;
        const eng::LogSink previous =
            eng::setLogSink([&logs](eng::LogLevel, const std::string& line) { logs.push_back(line); });
        GameManager::resetForTests();
        // No service runs here: the name board's OK then shows the not-online board at once, and
        // the script's next tap closes it, with no request in flight.
        GameManager::getInstance()->netAvailable = false;
        {
            eng::HostConfig config;
            config.resourceDirs = {res.resources().string()};
            config.settingsPath = res.settings().string();
            config.deviceAudio = true;
            eng::HeadlessHost host(config);
            ASSERT_TRUE(host.ok()) << host.error();
            AppDelegate app;
            int frames = 240;
            if (c.start == Start::Fight) {
                app.setOptions({{"fight", "1"}, {"mode", "2"}, {"player", "1"}, {"enemy", "2"}});
            } else {
                eng::InputScript script;
                std::string error;
                ASSERT_TRUE(
                    eng::InputScript::parse("2 text Ryo\n3 key enter\n4 down 205 126\n5 up 205 126\n"
                                            "8 down 710 30\n9 up 710 30\n"
                                            "20 down 702 150\n21 up 702 150\n"
                                            "90 scroll 400 240 -3\n140 down 702 30\n141 up 702 30\n",
                                            script, error))
                    << error;
                host.feed(script);
                frames = 160;
            }
            EXPECT_EQ(host.runApplication(app, frames, {}), eng::kExitOk);
            EXPECT_NE(eng::Director::getInstance().getRunningScene(), nullptr);
        }
        eng::setLogSink(previous);
        GameManager::resetForTests();
        const std::string base = fs::path(file).filename().string();
        bool named = false;
        for (const auto& line : logs) named = named || line.find(base) != std::string::npos;
        EXPECT_TRUE(named || !c.logged) << "no log line names " << base;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedAssets, ::testing::ValuesIn(kDamagedCases), [](const auto& info) {
    std::string name;
    for (const char ch : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

}  // namespace
