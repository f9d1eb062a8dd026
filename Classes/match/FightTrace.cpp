// The fight trace. Format (one JSON object per line; floats with three decimals so that the same
// run gives the same bytes):
//   {"trace":"zarvok-fight","mode":M,"stage":S,"player":P,"playerFile":"...","enemy":E,"enemyFile":"..."}
//   {"seed":N}                       each seeding of the random generator, when it happens
//   {"scene":K,"mode":..,"stage":..,"player":..,"enemy":..}   a fight scene finished its set-up
//   {"tick":T,"fightPhase":..,"phaseFrames":..,"stageOutcome":..,"attack":[p,q],"player":{...},"opponent":{...},
//    "winScore":W,"stageScore":S or null,"run":{"score_sum_saved":..,"count_decision_saved":..,...}}
#include "FightTrace.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "FightMatch.h"
#include "Fighter.h"
#include "GameManager.h"
#include "RunRecord.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Random.h"

namespace {

// Writes a fight's course as JSON lines to one process-wide trace file. open() starts the file,
// writes the settings line and puts a wrapper around the random generator; seedings, built scenes
// and match steps then each add a line through writeLine(), until close() restores the generator
// and closes the file. The open trace, the installed wrapper and the failure flag are
// function-local statics, shared by all callers.
std::unique_ptr<FightTrace>& instance() {
    static std::unique_ptr<FightTrace> trace;
    return trace;
}

// Forwards to the generator it wraps and reports every seeding to the open trace.
class RecordingRandom : public eng::Random {
  public:
    explicit RecordingRandom(std::unique_ptr<eng::Random> inner) : inner_(std::move(inner)) {}
    void seed(long value) override {
        // Written before the seed is passed on, so the line precedes whatever is drawn from the
        // new seed.
        if (FightTrace* trace = FightTrace::active()) trace->seed(value);
        inner_->seed(value);
    }
    long next() override { return inner_->next(); }
    // Leaves inner_ null, so seed() and next() must not be called afterwards; close() replaces the
    // wrapper right after this.
    std::unique_ptr<eng::Random> release() { return std::move(inner_); }

  private:
    std::unique_ptr<eng::Random> inner_;
};

// The installed recorder (owned by eng::random()), so close() can put the wrapped generator back.
RecordingRandom*& recorder() {
    // Does not own the wrapper. Non-null from open() to close(), which uses it to tell whether
    // there is anything to unwrap.
    static RecordingRandom* r = nullptr;
    return r;
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be
                // negative, compare below 0x20 and be escaped instead of copied.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Rounds to three decimals: 1.23456 gives 1.235, and -0.0004 first gives -0.000, then 0.000.
std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    // "-0.000" and "0.000" are the same value; write one form.
    if (std::strcmp(buf, "-0.000") == 0) return "0.000";
    return buf;
}

// Keys come in a fixed order, which keeps lines comparable as text. Queue entries 5 and 7 give
// [5,7], an empty queue [].
std::string fighterJson(const Fighter& f) {
    std::string queue = "[";
    for (std::size_t i = 0; i < f.ctrlQueue.size(); ++i) {
        if (i) queue += ",";
        queue += std::to_string(f.ctrlQueue[i]);
    }
    queue += "]";
    return "{\"posX\":" + num(f.posX) + ",\"posY\":" + num(f.posY) +
           ",\"curAct\":" + std::to_string(f.curAct) + ",\"curItem\":" + std::to_string(f.curItem) +
           ",\"itemFrames\":" + std::to_string(f.itemFrames) + ",\"hp\":" + std::to_string(f.hp) +
           ",\"hpLimit\":" + std::to_string(f.hpLimit) + ",\"stamina\":" + std::to_string(f.stamina) +
           ",\"knockBack\":" + num(f.knockBack) + ",\"moveSpeed\":" + num(f.moveSpeed) +
           ",\"ctrlSet\":" + std::to_string(f.ctrlSet) + ",\"attackDone\":" + std::to_string(f.attackDone) +
           ",\"damageHold\":" + std::to_string(f.damageHold) + ",\"queue\":" + queue + "}";
}

// The score side of the step: the win score, the stage's score once the result has come due, and
// the run's running score and counters under the keys the run record stores them with.
std::string scoreJson(const FightMatch& match) {
    const GameManager& g = match.game();
    std::string run;
    for (const RunRecordField& f : RunRecord::kFields) {
        if (f.kind != RunRecordField::Kind::RunScore && f.kind != RunRecordField::Kind::RunCounter) continue;
        // writtenFrom is a pointer to a GameManager member, so the table alone decides which
        // values appear and in what order. The comma is left out only while run is still empty.
        run += std::string(run.empty() ? "" : ",") + "\"" + f.key + "\":" + std::to_string(g.*f.writtenFrom);
    }
    // Begins with a comma because stepLine() appends this text straight after the opponent's
    // object. match.stageScore only decides between a number and null; the number itself is the
    // manager's thisStageScore.
    return ",\"winScore\":" + std::to_string(g.winScore) +
           ",\"stageScore\":" + (match.stageScore ? std::to_string(g.thisStageScore) : std::string("null")) +
           ",\"run\":{" + run + "}";
}

}  // namespace

namespace {
// Kept outside the FightTrace object so that failed() can still answer after close() has destroyed
// the trace.
bool& traceFailed() {
    static bool failed = false;
    return failed;
}
}  // namespace

bool FightTrace::failed() {
    return traceFailed();
}

bool FightTrace::open(const std::string& path, const GameManager& g) {
    // Unwraps the generator of an earlier trace first, so wrappers never nest, and flushes the old
    // file before the new one is opened, which matters when both have the same path.
    close();
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        eng::log(eng::LogLevel::Error, "fight trace: cannot write %s: %s", path.c_str(),
                 std::strerror(errno));
        traceFailed() = true;
        return false;
    }
    // The constructor is private, so std::make_unique cannot be used here.
    instance().reset(new FightTrace(file));
    instance()->writeLine("{\"trace\":\"zarvok-fight\",\"mode\":" + std::to_string(g.gameMode) +
                          ",\"stage\":" + std::to_string(g.stageNum) +
                          ",\"player\":" + std::to_string(g.playerChara) +
                          ",\"playerFile\":" + jsonString(characterFileFor(g.playerChara)) +
                          ",\"enemy\":" + std::to_string(g.enemyChara) +
                          ",\"enemyFile\":" + jsonString(characterFileFor(g.enemyChara)) + "}");
    // setRandom(nullptr) hands back the generator in use (a fresh one stands in for a moment).
    auto wrapped = std::make_unique<RecordingRandom>(eng::setRandom(nullptr));
    // Must be noted before the move below, which leaves wrapped empty.
    recorder() = wrapped.get();
    eng::setRandom(std::move(wrapped));
    return true;
}

void FightTrace::close() {
    // Without an installed wrapper this step is skipped, so close() may be called when no trace is
    // open, as open() does.
    if (recorder()) {
        // The inner generator has to be taken out first: setRandom() returns the wrapper, which is
        // destroyed with the discarded result and would take the generator with it.
        std::unique_ptr<eng::Random> inner = recorder()->release();
        recorder() = nullptr;
        eng::setRandom(std::move(inner));
    }
    // The destructor closes the file. By now the wrapper is gone, so no seeding can reach the
    // trace being destroyed.
    instance().reset();
}

FightTrace* FightTrace::active() {
    return instance().get();
}

FightTrace::~FightTrace() {
    if (file_) std::fclose(file_);
}

void FightTrace::writeLine(const std::string& line) {
    // After the first failure no further line is tried, so the error is logged and the end of the
    // run requested just once.
    if (traceFailed()) return;
    // Flushing each line brings a full disk to light at the line that met it, not at some later
    // one, and keeps earlier lines if the program dies. The checks stop at the first failing call,
    // so errno is still that call's.
    if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF || std::fflush(file_) != 0) {
        eng::log(eng::LogLevel::Error, "fight trace: writing failed at step %ld (%s); ending the run", steps_,
                 std::strerror(errno));
        traceFailed() = true;
        eng::Director::getInstance().end();
    }
}

// Carries no step number; its place between the tick lines tells when the seeding happened.
void FightTrace::seed(long value) {
    writeLine("{\"seed\":" + std::to_string(value) + "}");
}

void FightTrace::sceneBuilt(const GameManager& g) {
    // Counted before writing, so the first scene is 1.
    ++scenes_;
    writeLine("{\"scene\":" + std::to_string(scenes_) + ",\"mode\":" + std::to_string(g.gameMode) +
              ",\"stage\":" + std::to_string(g.stageNum) + ",\"player\":" + std::to_string(g.playerChara) +
              ",\"enemy\":" + std::to_string(g.enemyChara) + "}");
}

void FightTrace::step(const FightMatch& match) {
    // Runs on through all scenes of the trace: if the first fight ends at tick 900, the next one
    // starts at 901.
    ++steps_;
    writeLine(stepLine(steps_, match));
}

// Needs no open trace, as the caller supplies the tick. Both fighters must be loaded, since they
// are dereferenced unchecked.
std::string FightTrace::stepLine(long tick, const FightMatch& match) {
    return "{\"tick\":" + std::to_string(tick) + ",\"fightPhase\":" + std::to_string(match.fightPhase) +
           ",\"phaseFrames\":" + std::to_string(match.phaseFrames) +
           ",\"stageOutcome\":" + std::to_string(match.stageOutcome) + ",\"attack\":[" +
           std::to_string(match.lastPlayerAttack) + "," + std::to_string(match.lastOpponentAttack) +
           "],\"player\":" + fighterJson(*match.player) + ",\"opponent\":" + fighterJson(*match.opponent) +
           scoreJson(match) + "}";
}
