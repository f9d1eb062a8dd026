// zarvok-chara: checks character data files the way the game's loader does and prints every
// problem as "file:line: reason", and what loads but looks unmeant as "file:line: warning: reason".
// Exit status 0 only when every file is valid; warnings do not change it.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Fighter.h"
#include "GameManager.h"
#include "Roster.h"

namespace {

void printUsage(std::ostream& out) {
    out << "usage: zarvok-chara [--summary] [--roster DIR] FILE...\n"
           "  Checks each character data file; prints every problem as file:line: reason\n"
           "  and every doubtful value as file:line: warning: reason (warnings do not fail).\n"
           "  --summary     also prints, per valid file: name, number, hp_max, stmn_max, motion count.\n"
           "  --roster DIR  also checks every character of the game's roster, its file read from\n"
           "                DIR (a resources or assets folder), and that the file carries the\n"
           "                roster's number for it.\n";
}

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    text = buffer.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool summary = false;
    std::vector<std::string> files;
    // Roster number expected in each file given by --roster (0: any number).
    std::vector<int> expectedNumbers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--summary") {
            summary = true;
        } else if (arg == "--roster" && i + 1 < argc) {
            const std::string dir = argv[++i];
            for (const Character& c : roster::kCharacters) {
                files.push_back(dir + "/" + c.file);
                expectedNumbers.push_back(c.number);
            }
        } else if (arg == "-h" || arg == "--help") {
            printUsage(std::cout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "zarvok-chara: unknown option " << arg << "\n";
            printUsage(std::cerr);
            return 2;
        } else {
            files.push_back(arg);
            expectedNumbers.push_back(0);
        }
    }
    if (files.empty()) {
        printUsage(std::cerr);
        return 2;
    }

    int invalid = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string& path = files[f];
        std::string text;
        CharaLoadStatus status;
        Fighter fighter;
        if (!readFile(path, text)) {
            status.problems.push_back(CharaProblem{path, 0, "", "cannot read the file"});
        } else {
            status = GameManager::loadCharacterText(path, text, &fighter);
            const int expected = expectedNumbers[f];
            if (status.ok && expected != 0 && fighter.number != expected) {
                status.problems.push_back(
                    CharaProblem{path, 0, "number",
                                 "the file's number is " + std::to_string(fighter.number) +
                                     ", the roster lists it as character " + std::to_string(expected)});
            }
        }
        for (const CharaProblem& w : status.warnings) {
            std::cerr << w.file << ":" << w.line << ": warning: " << w.reason << "\n";
        }
        if (!status.ok || !status.problems.empty()) {
            ++invalid;
            for (const CharaProblem& p : status.problems) std::cerr << p.toString() << "\n";
            continue;
        }
        if (summary) {
            std::cout << path << ": name \"" << fighter.name << "\", number " << fighter.number << ", hp_max "
                      << fighter.hpMax << ", stmn_max " << fighter.stmnMax << ", motions "
                      << fighter.motions.size() << "\n";
        }
    }
    if (invalid > 0) {
        std::cerr << "zarvok-chara: " << invalid << " of " << files.size() << " character file"
                  << (files.size() == 1 ? "" : "s") << " invalid\n";
        return 1;
    }
    std::cout << "zarvok-chara: " << files.size() << " character file" << (files.size() == 1 ? "" : "s")
              << " valid\n";
    return 0;
}
