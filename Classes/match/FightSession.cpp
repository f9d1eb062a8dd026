// A fight scene's link to recording, replay and trace (see FightSession.h).
#include "FightSession.h"

#include "FightReplay.h"
#include "FightTrace.h"

// Passes what happens in one fight scene on to the replay or the recorder it joined. The
// constructor looks for an active replay first and for a recorder only without one, so a session
// holds at most one of the two. Later calls go through recorder() and player(), and do nothing
// once the joined object is no longer the active one. The trace is not joined: built() looks it up
// at the moment of the call.
FightSession::FightSession(const GameManager& g, const void* owner) : owner_(owner) {
    if (ReplayPlayer* replay = ReplayPlayer::active()) {
        player_ = replay;
        replay->beginFight(g, owner);
    } else if (FightRecorder* recording = FightRecorder::active()) {
        recorder_ = recording;
        recording->beginFight(g, owner);
    }
}

// A recorder or replay stopped (the program ends, a watched replay is left) while its scene still
// stands is no longer reached.
FightRecorder* FightSession::recorder() const {
    // The stored pointer is only compared here, and handed out only on a match, so callers never
    // reach through one left over from a stopped recorder.
    return recorder_ != nullptr && FightRecorder::active() == recorder_ ? recorder_ : nullptr;
}

ReplayPlayer* FightSession::player() const {
    return player_ != nullptr && ReplayPlayer::active() == player_ ? player_ : nullptr;
}

// Tests the stored pointer, not player(), so a scene begun as a replay still answers true after
// that replay has stopped.
bool FightSession::replaying() const {
    return player_ != nullptr;
}

void FightSession::command(const FightCommand& command) {
    if (command.empty()) return;
    if (FightRecorder* r = recorder()) {
        ReplayEvent e;
        e.kind = ReplayEvent::Command;
        e.value = static_cast<int>(command.type);
        // The event has no field named for the code, so x carries it beside the type in value.
        e.x = command.code;
        r->event(e);
    }
}

void FightSession::menu(int menuCommand) {
    if (FightRecorder* r = recorder()) {
        ReplayEvent e;
        e.kind = ReplayEvent::Menu;
        e.value = menuCommand;
        r->event(e);
    }
}

void FightSession::background() {
    if (FightRecorder* r = recorder()) {
        ReplayEvent e;
        e.kind = ReplayEvent::Background;
        r->event(e);
    }
}

void FightSession::gestureInput(const GestureInput& input) {
    // handling_ is true only during the life of a Handling object; input given outside one leaves
    // no event.
    if (!handling_) return;
    FightRecorder* r = recorder();
    if (r == nullptr) return;
    switch (input.kind) {
        case GestureInput::Kind::Press:
            r->gesture(ReplayEvent::GesturePress, input.at, input.time);
            break;
        case GestureInput::Kind::Move:
            r->gesture(ReplayEvent::GestureMove, input.at, input.time);
            break;
        case GestureInput::Kind::Release:
            r->gesture(ReplayEvent::GestureRelease, input.at, input.time);
            break;
        case GestureInput::Kind::HoldCheck:
            r->gesture(ReplayEvent::HoldCheck, input.at, input.time);
            break;
    }
}

void FightSession::built(const GameManager& g) {
    if (FightTrace* trace = FightTrace::active()) trace->sceneBuilt(g);
}

void FightSession::stepped(const FightMatch& match, const GameManager& g) {
    if (ReplayPlayer* p = player()) {
        // owner_ goes along with each step, the same pointer that beginFight() was given.
        p->stepped(owner_, match, g);
    } else if (FightRecorder* r = recorder()) {
        r->stepped(owner_, match, g);
    }
}

void FightSession::left() {
    if (FightRecorder* r = recorder()) r->endFight();
}

void FightSession::finishRun() {
    if (FightRecorder* r = recorder()) r->finishRun();
}

std::string FightSession::lastRunFile() const {
    // The upload follows the score's answer, which may come after the scene has gone: the run's
    // file is the program's recorder's, not this fight's.
    const FightRecorder* r = FightRecorder::active();
    return r ? r->lastRunFile() : std::string();
}
