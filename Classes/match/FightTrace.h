// The fight trace: one JSON line per match step, for tests and tools that replay a fight. While a
// trace is open, the process-wide random generator is wrapped so that every seeding is recorded.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

class GameManager;
class FightMatch;
class Fighter;

class FightTrace {
  public:
    // Opens the trace file (replacing it) and writes the run's settings line; wraps eng::random()
    // in a recorder. Returns false (and logs why) when the file cannot be written.
    static bool open(const std::string& path, const GameManager& g);
    // Writes what is buffered and closes the file; the random generator is unwrapped.
    static void close();
    // The open trace, or nullptr.
    static FightTrace* active();
    // True once a trace could not be opened or a line could not be written in full (a full disk):
    // the run is ended then, and the desktop program exits with a runtime failure.
    static bool failed();

    ~FightTrace();

    // A seeding of the random generator (written as it happens).
    void seed(long value);
    // A fight scene finished its set-up.
    void sceneBuilt(const GameManager& g);
    // One match step, written after the step.
    void step(const FightMatch& match);
    // The line step() writes for the match as it stands after its `tick`th step.
    static std::string stepLine(long tick, const FightMatch& match);

  private:
    explicit FightTrace(std::FILE* file) : file_(file) {}
    void writeLine(const std::string& line);
    std::FILE* file_;
    long steps_ = 0;
    int scenes_ = 0;
};
