// The run record's table and the operations that walk it.
#include "RunRecord.h"

#include <algorithm>

#include "eng/Settings.h"

namespace {

using Kind = RunRecordField::Kind;

const char* const kRule = "----------------\n";

// Counts the rows with a place above 0, then requires exactly one row for each place from 1 to
// that count. With 13 shown rows, giving two of them place 5 leaves another place empty, and the
// build stops.
constexpr bool summaryPlacesRunFromOne() {
    int shown = 0;
    for (const RunRecordField& f : RunRecord::kFields) shown += f.summaryPlace > 0 ? 1 : 0;
    for (int place = 1; place <= shown; ++place) {
        int rows = 0;
        for (const RunRecordField& f : RunRecord::kFields) rows += f.summaryPlace == place ? 1 : 0;
        if (rows != 1) return false;
    }
    return true;
}
static_assert(summaryPlacesRunFromOne(), "each summary line needs one place, from 1 without gaps");

// Latches at the first row without a key; a stored row after that fails the check.
constexpr bool storedFieldsComeFirst() {
    bool stageSeen = false;
    for (const RunRecordField& f : RunRecord::kFields) {
        if (f.stored() && stageSeen) return false;
        stageSeen = stageSeen || !f.stored();
    }
    return true;
}
static_assert(storedFieldsComeFirst(), "the stored fields lead the table");

}  // namespace

std::vector<const char*> RunRecord::keys() {
    std::vector<const char*> out;
    for (const RunRecordField& f : kFields) {
        if (f.stored()) out.push_back(f.key);
    }
    return out;
}

// The stage key takes its value from stageNum, so stageNum must already hold the stage to continue
// from when this is called.
void RunRecord::save(const GameManager& g) {
    eng::Settings& store = eng::settings();
    for (const RunRecordField& f : kFields) {
        if (f.stored()) store.setInt(f.key, g.*f.writtenFrom);
    }
}

// The stored stage lands in scoreStage and stageNum is left alone, so a caller that continues a
// run has to carry it over.
void RunRecord::load(GameManager& g) {
    const eng::Settings& store = eng::settings();
    for (const RunRecordField& f : kFields) {
        if (f.stored()) g.*f.readInto = store.getInt(f.key, 0);
    }
}

void RunRecord::clear() {
    eng::Settings& store = eng::settings();
    for (const RunRecordField& f : kFields) {
        if (f.stored()) store.setInt(f.key, 0);
    }
}

void RunRecord::resetStage(GameManager& g) {
    for (const RunRecordField& f : kFields) {
        if (f.kind == Kind::Stage) g.*f.readInto = 0;
    }
}

// Skips the RunChoice rows, so scoreCharacter and scoreStage survive. Only memory changes; the
// stored run stays until save or clear.
void RunRecord::startNewRun(GameManager& g) {
    for (const RunRecordField& f : kFields) {
        if (f.kind != Kind::RunChoice) g.*f.readInto = 0;
    }
}

void RunRecord::resetAll(GameManager& g) {
    for (const RunRecordField& f : kFields) g.*f.readInto = 0;
}

std::string RunRecord::summaryText(const GameManager& g) {
    std::vector<const RunRecordField*> lines;
    for (const RunRecordField& f : kFields) {
        if (f.summaryPlace > 0) lines.push_back(&f);
    }
    // Table order is not display order: countDecision stands before countKo but has place 2
    // against 1. Places are unique, so the unstable sort still gives one fixed order.
    std::sort(lines.begin(), lines.end(), [](const RunRecordField* a, const RunRecordField* b) {
        return a->summaryPlace < b->summaryPlace;
    });
    std::string t = std::string("Clear!!\n") + kRule;
    // Each text brings its own separator or line end, so 3 knock-outs and 2 decisions give "3
    // K.O./ 2 Decision" on one line.
    for (const RunRecordField* f : lines) t += std::to_string(g.*f->readInto) + f->summaryText;
    t += kRule;
    t += "Sum of score: " + std::to_string(g.scoreSum) + "\n";
    return t;
}

RunCounters captureRunCounters(const GameManager& g) {
    RunCounters c;
    std::size_t i = 0;
    for (const RunRecordField& f : RunRecord::kFields) {
        // The array is sized by the number of RunCounter rows, and restoreRunCounters walks the
        // same table, so slot i means the same field in both.
        if (f.kind == Kind::RunCounter) c.values.at(i++) = g.*f.readInto;
    }
    return c;
}

void restoreRunCounters(GameManager& g, const RunCounters& counters) {
    std::size_t i = 0;
    for (const RunRecordField& f : RunRecord::kFields) {
        if (f.kind == Kind::RunCounter) g.*f.readInto = counters.values.at(i++);
    }
}
