// The game's start-up: display, audio volumes, preloads, the first music track and the first
// scene; the background and foreground handlers pause and resume the frame loop and the music.
#include "AppDelegate.h"

#include <algorithm>
#include <cstdio>

#include "FightOptions.h"
#include "FightReplay.h"
#include "ReplayFile.h"
#include "ReplayWatch.h"
#include "RunRecord.h"
#include "GameManager.h"
#include "OnlineIdentity.h"
#include "SceneFighting.h"
#include "SceneRouter.h"
#include "eng/Actions.h"
#include "eng/Audio.h"
#include "eng/Director.h"
#include "eng/Settings.h"

#include <filesystem>

namespace {
const char* const kEffects[] = {
    "sound/ahhh2.mp3",     "sound/shu.mp3",      "sound/furi_punch.mp3", "sound/furi_kick.mp3",
    "sound/switch.mp3",    "sound/hit_dosh.mp3", "sound/hit_gatsun.mp3", "sound/hit_bachin.mp3",
    "sound/hit_dokan.mp3", "sound/Guard.mp3",
};
const char* const kMusic[] = {"music/zarvok_music01.mp3", "music/zarvok_music02.mp3"};

// Options that open a fight instead of the title (see applicationDidFinishLaunching).
const char* const kFightFirst[] = {"replay", "verify", "finish-run", "fight"};

void preloadEffects() {
    for (const char* effect : kEffects) eng::audio().preloadEffect(effect);
}
}  // namespace

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

eng::SurfaceAttributes AppDelegate::surfaceAttributes() {
    eng::SurfaceAttributes a;
    a.red = a.green = a.blue = a.alpha = 8;
    a.depth = 24;
    a.stencil = 8;
    return a;
}

bool AppDelegate::applicationDidFinishLaunching() {
    auto& director = eng::Director::getInstance();
    setViewName("zarvok02a");
    director.setDisplayStats(false);
    director.setAnimationInterval(1.0 / 60);
    director.setDesignResolution(800, 480, eng::ResolutionPolicy::ShowAll);

    // Reading the shared state creates it on first use and loads the stored sound setting, which
    // with the stored volumes decides the two channels' levels (silence with sound off).
    GameManager* gm = GameManager::getInstance();
    gm->applySoundVolumes();
    // The web service's address and key: online.conf beside the settings, the environment, then
    // the command line.
    gm->onlineConfig = OnlineConfig::load(
        std::filesystem::path(eng::settings().filePath()).parent_path().string(), options());
    eng::Audio& audio = eng::audio();
    // The title's first frame plays no effect: it reads them once that frame is on the screen (see
    // below). A fight opened directly has them at once.
    const auto& opts = options();
    const bool titleFirst = std::none_of(std::begin(kFightFirst), std::end(kFightFirst),
                                         [&](const char* o) { return opts.count(o) != 0; });
    if (!titleFirst) preloadEffects();
    for (const char* track : kMusic) audio.preloadBackgroundMusic(track);
    if (audio.isBackgroundMusicPlaying()) audio.stopBackgroundMusic(false);
    audio.playBackgroundMusic(gm->musicTrack == 1 ? kMusic[0] : kMusic[1], false);

    // A replay opens its first fight directly; --verify plays it the same way without a window.
    const auto replayOption = opts.find("replay");
    const auto verifyOption = opts.find("verify");
    if (replayOption != opts.end() || verifyOption != opts.end()) {
        const bool verifying = verifyOption != opts.end();
        if (!startReplay(verifying ? verifyOption->second : replayOption->second, verifying)) {
            director.end();
            return true;
        }
        SceneRouter::start(SceneRouter::Destination::Fight);
        return true;
    }
    // The player's registered identity, for every scene that sends it or records it (a fight
    // opened directly records it in its replay; --finish-run sends the score with it).
    onlineidentity::load(*gm);
    // Every fight is recorded: the last fights and every finished run are kept among the saved
    // replays, and --record also writes this program run's fights to its file.
    FightRecorder::start().setSaving(true);

    // Testing the online road: --finish-run opens the summary of a run just won.
    if (options().count("finish-run") > 0) {
        FightOptions::apply(options());
        SceneFighting::prepareFinishedRun(*gm);
        SceneRouter::start(SceneRouter::Destination::Fight);
        if (eng::Scene* scene = director.getRunningScene()) {
            if (auto* fight = scene->getChildByTag<SceneFighting>(0)) fight->showFinishedRun();
        }
        return true;
    }
    // Development and tests: --fight opens a fight directly.
    if (FightOptions::apply(options())) {
        SceneRouter::start(SceneRouter::Destination::Fight);
        return true;
    }
    SceneRouter::start(SceneRouter::Destination::Title);
    // At the title's first tick: the window's first frame has no tick before it.
    if (eng::Scene* scene = director.getRunningScene()) {
        scene->runAction(eng::callFunc(preloadEffects));
    } else {
        preloadEffects();
    }
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    // A fight pauses as if Pause had been touched: the match clock reads the wall clock, so time
    // away would otherwise be taken off the match.
    if (SceneFighting* fight = SceneFighting::running()) fight->pauseForBackground();
    eng::Director::getInstance().stopAnimation();
    eng::audio().pauseBackgroundMusic();
}

void AppDelegate::applicationWillEnterForeground() {
    eng::Director::getInstance().startAnimation();
    eng::audio().resumeBackgroundMusic();
}

// ---------------------------------------------------------------------------------------------
// Replays

namespace {

// The desktop program's exit codes that a replay or a recording decides.
constexpr int kExitOk = 0;
constexpr int kExitNotEqual = 1;
constexpr int kExitRefused = 2;
constexpr int kExitWriteFailed = 4;

// The run record's score and counters, named by their settings keys without "_saved".
std::string resultJson(const std::vector<int>& values) {
    std::string out = "{";
    std::size_t i = 0;
    for (const RunRecordField& f : RunRecord::kFields) {
        if (f.kind != RunRecordField::Kind::RunScore && f.kind != RunRecordField::Kind::RunCounter) continue;
        std::string name = f.key;
        if (name.size() > 6 && name.compare(name.size() - 6, 6, "_saved") == 0) name.resize(name.size() - 6);
        if (i) out += ",";
        out += "\"" + name + "\":" + std::to_string(i < values.size() ? values[i] : 0);
        ++i;
    }
    return out + "}";
}

std::string jsonText(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

}  // namespace

bool AppDelegate::startReplay(const std::string& path, bool verifying) {
    verifying_ = verifying;
    // Checking a replay draws nothing: the fights step as they would on screen, as fast as the
    // machine runs the ticks.
    if (verifying) eng::Director::getInstance().setDrawingEnabled(false);
    const auto trace = options().find("trace");
    std::string error;
    const replaywatch::Refusal refusal = replaywatch::start(path, replaywatch::Origin::CommandLine, error,
                                                            trace != options().end() ? trace->second : "");
    switch (refusal) {
        case replaywatch::Refusal::None:
            return true;
        case replaywatch::Refusal::Unreadable:
            exitCode_ = kExitRefused;
            break;
        case replaywatch::Refusal::CharactersChanged:
            exitCode_ = kExitNotEqual;
            break;
        case replaywatch::Refusal::NoFolder:
            exitCode_ = kExitWriteFailed;
            break;
    }
    refusal_ = error;
    if (refusal == replaywatch::Refusal::NoFolder)
        std::fprintf(stderr, "zarvok: %s\n", error.c_str());
    else
        std::fprintf(stderr, "zarvok: %s: %s\n", path.c_str(), error.c_str());
    return false;
}

int AppDelegate::finishRun(int hostCode) {
    int code = hostCode;
    if (FightRecorder* recorder = FightRecorder::active()) {
        recorder->endFight();
        const auto path = options().find("record");
        std::string error;
        if (path != options().end() && !writeReplayFile(path->second, recorder->replay(), error)) {
            std::fprintf(stderr, "zarvok: the replay could not be written: %s\n", error.c_str());
            if (code == kExitOk) code = kExitWriteFailed;
        }
        FightRecorder::stop();
    }
    if (verifying_) {
        const ReplayPlayer* player = ReplayPlayer::active();
        std::string reason = refusal_;
        bool equal = false;
        std::string json = "{";
        if (player) {
            const auto& recorded = player->replay().fights;
            const auto& computed = player->computed();
            std::string scores = "[";
            for (std::size_t i = 0; i < computed.size(); ++i)
                scores += (i ? "," : "") + std::to_string(computed[i].stageScore);
            scores += "]";
            const ReplayFight last = computed.empty() ? ReplayFight{} : computed.back();
            json += "\"fights\":" + std::to_string(computed.size()) +
                    ",\"outcome\":" + std::to_string(last.outcome) + ",\"stageScores\":" + scores +
                    ",\"run\":" + resultJson(last.runAfter) + ",";
            // Who fought: the user id as recorded (nothing in a replay can compute it) and the
            // character the replayed fights loaded for the player's side.
            json += "\"user_id\":" + jsonText(player->replay().userId) +
                    ",\"character\":" + jsonText(player->character()) + ",";
            equal = player->finished() && player->mismatch().empty() && computed.size() == recorded.size();
            // The run's numbers are only computed when the first fight starts them from nothing;
            // otherwise they would be whatever the replay claims the run held before it.
            if (const std::vector<int> before = runResultValues(recorded.front().runBefore);
                equal && std::any_of(before.begin(), before.end(), [](int v) { return v != 0; })) {
                equal = false;
                reason = "the replay does not begin with a new run: its first fight starts from a score of " +
                         std::to_string(before.front());
            }
            if (equal && player->replay().character != player->character()) {
                equal = false;
                reason = "the replay claims the character " + player->replay().character +
                         ", its fights were fought with " + player->character();
            }
            for (std::size_t i = 0; equal && i < computed.size(); ++i) {
                if (computed[i].outcome != recorded[i].outcome ||
                    computed[i].stageScore != recorded[i].stageScore ||
                    computed[i].runAfter != recorded[i].runAfter) {
                    equal = false;
                    reason = "fight " + std::to_string(i + 1) + " ended otherwise than the replay claims";
                }
            }
            if (!player->mismatch().empty())
                reason = player->mismatch();
            else if (!player->finished() && reason.empty())
                reason = "the replay ended before its last fight did";
        }
        json += "\"verified\":" + std::string(equal ? "true" : "false");
        if (!equal) json += ",\"reason\":" + jsonText(reason);
        json += "}";
        std::printf("%s\n", json.c_str());
        std::fflush(stdout);
        if (exitCode_)
            code = *exitCode_;
        else if (code == kExitOk)
            code = equal ? kExitOk : kExitNotEqual;
    } else if (exitCode_) {
        code = *exitCode_;
    }
    replaywatch::end();
    return code;
}
