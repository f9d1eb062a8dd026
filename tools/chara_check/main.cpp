// zarvok-chara: checks character data files the way the game's loader does and prints every
// problem as "file:line: reason", and what loads but looks unmeant as "file:line: warning: reason".
// Exit status 0 only when every file is valid; warnings do not change it. With --frame-data it also
// writes the frame data of every valid file.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Fighter.h"
#include "FrameData.h"
#include "GameManager.h"
#include "Roster.h"
#include "eng/Audio.h"
#include "eng/Log.h"

namespace {

// The caller picks the stream: --help prints to standard output and ends with status 0, while a
// bad or empty command line prints to standard error and ends with status 2.
void printUsage(std::ostream& out) {
    out << "usage: zarvok-chara [--summary] [--roster DIR] FILE...\n"
           "       zarvok-chara --frame-data [--csv|--html] [--defender FILE] [--out DIR] [--roster DIR] "
           "FILE...\n"
           "  Checks each character data file; prints every problem as file:line: reason\n"
           "  and every doubtful value as file:line: warning: reason (warnings do not fail).\n"
           "  --summary     also prints, per valid file: name, number, hp_max, stmn_max, motion count.\n"
           "  --roster DIR  also checks every character of the game's roster, its file read from\n"
           "                DIR (a resources or assets folder), and that the file carries the\n"
           "                roster's number for it.\n"
           "  --frame-data  also measures every move of each valid file (start-up, recovery, total,\n"
           "                stamina, damage, hit-stun, knock-back, advantage on hit and on guard) and\n"
           "                prints it as a text table, or as CSV (--csv) or an HTML page (--html).\n"
           "  --defender FILE  measures the blows against this character (default: the same one).\n"
           "  --out DIR     writes NAME.txt, NAME.csv and NAME.html into DIR instead (only the chosen\n"
           "                one with --csv or --html); NAME is the file's name without chara_ and .xml.\n";
}

// Binary mode passes the file's bytes on without newline conversion. On failure text is left as it
// was. An empty file counts as read: the failed insertion marks buffer, not in, so the result is
// true with an empty text.
bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    text = buffer.str();
    return true;
}

// All is the starting value, replaced by --csv or --html; if both are given, the later one wins.
enum class Format { All, Text, Csv, Html };

bool writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes what is still buffered, so a write that fails only at that point also shows
    // in the stream state tested next. A failed open is caught by the same test.
    out.close();
    if (!out) std::cerr << "zarvok-chara: cannot write " << path.string() << "\n";
    return static_cast<bool>(out);
}

// The frame data of one valid file, printed or written into `outDir`. `backLink` is the page the
// HTML page links back to (the character's tutorial page for a roster file).
bool frameData(const std::string& path, const std::string& text, const std::string& defenderPath,
               const std::string& defenderText, Format format, const std::string& outDir,
               const std::string& backLink) {
    FrameDataReport report;
    std::string error;
    // An empty defenderPath makes the character its own defender: path and text must switch
    // together, so that the name passed on matches the data measured.
    if (!framedata::measure(path, text, defenderPath.empty() ? path : defenderPath,
                            defenderPath.empty() ? text : defenderText, report, error)) {
        std::cerr << error << "\n";
        return false;
    }
    if (outDir.empty()) {
        std::cout << (format == Format::Csv    ? framedata::toCsv(report)
                      : format == Format::Html ? framedata::toHtml(report, backLink)
                                               : framedata::toText(report));
        return true;
    }
    // The extensions are appended to the string rather than set through the path, so a dot inside
    // the report name survives.
    const std::filesystem::path base = std::filesystem::path(outDir) / framedata::reportName(path);
    bool ok = true;
    // writeFile stands left of && in each of these steps, so a failed .txt does not keep the .csv
    // and .html from being tried, and one failure is enough to make the result false.
    if (format == Format::All || format == Format::Text)
        ok = writeFile(base.string() + ".txt", framedata::toText(report)) && ok;
    if (format == Format::All || format == Format::Csv)
        ok = writeFile(base.string() + ".csv", framedata::toCsv(report)) && ok;
    if (format == Format::All || format == Format::Html)
        ok = writeFile(base.string() + ".html", framedata::toHtml(report, backLink)) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool summary = false;
    bool withFrameData = false;
    Format format = Format::All;
    std::string defenderPath;
    std::string outDir;
    // files and expectedNumbers run in parallel: whatever adds to one must add to the other,
    // because the checking loop reads both with the same index.
    std::vector<std::string> files;
    // Roster number expected in each file given by --roster (0: any number).
    std::vector<int> expectedNumbers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--summary") {
            summary = true;
        } else if (arg == "--frame-data") {
            withFrameData = true;
        } else if (arg == "--csv") {
            format = Format::Csv;
        } else if (arg == "--html") {
            format = Format::Html;
        } else if (arg == "--defender" && i + 1 < argc) {
            // The value is consumed here, so the loop does not take it for a file. With no
            // argument left after it, the option fails the bounds test and ends up reported as
            // unknown, with status 2.
            defenderPath = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            outDir = argv[++i];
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
            // A lone "-" also lands here and is treated as a file name, since the option test asks
            // for more than one character.
            files.push_back(arg);
            expectedNumbers.push_back(0);
        }
    }
    if (files.empty()) {
        printUsage(std::cerr);
        return 2;
    }
    // This has to wait until all arguments are read, as --out may come last. Standard output takes
    // one format: "--frame-data a.xml" gives the text table, while adding "--out d" keeps All and
    // writes three files.
    if (format == Format::All && outDir.empty()) format = Format::Text;
    std::string defenderText;
    if (withFrameData) {
        // Measuring plays matches: no sound, and only the loader's warnings on the log.
        eng::setLogLevel(eng::LogLevel::Warning);
        eng::setAudio(std::make_unique<eng::NullAudio>());
        // The defender is read once, before any file is checked, and its text is reused for each
        // of them; if it cannot be read, the run stops with status 2.
        if (!defenderPath.empty() && !readFile(defenderPath, defenderText)) {
            std::cerr << defenderPath << ": cannot read the file\n";
            return 2;
        }
        if (!outDir.empty()) {
            std::error_code made;
            // The error_code overload keeps a failure from throwing. The code is not examined; a
            // folder that could not be made shows up as writeFile's message for each report.
            std::filesystem::create_directories(outDir, made);
        }
    }

    // Counts files, not problems: a file with five problems adds one.
    int invalid = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string& path = files[f];
        std::string text;
        CharaLoadStatus status;
        // Declared inside the loop, so no value loaded from one file carries over to the next.
        Fighter fighter;
        if (!readFile(path, text)) {
            status.problems.push_back(CharaProblem{path, 0, "", "cannot read the file"});
        } else {
            status = GameManager::loadCharacterText(path, text, &fighter);
            const int expected = expectedNumbers[f];
            // The number is compared only after a successful load. If the roster lists 3 and the
            // file says 5, a problem is added while status.ok stays true, which is why the test
            // further down also looks at the problem list.
            if (status.ok && expected != 0 && fighter.number != expected) {
                status.problems.push_back(
                    CharaProblem{path, 0, "number",
                                 "the file's number is " + std::to_string(fighter.number) +
                                     ", the roster lists it as character " + std::to_string(expected)});
            }
        }
        // Warnings are printed for invalid files too, and leave the count alone.
        for (const CharaProblem& w : status.warnings) {
            std::cerr << w.file << ":" << w.line << ": warning: " << w.reason << "\n";
        }
        if (!status.ok || !status.problems.empty()) {
            ++invalid;
            for (const CharaProblem& p : status.problems) std::cerr << p.toString() << "\n";
            // Skips measuring and summary, so both work only on a fighter that loaded; it also
            // means the count below cannot rise twice for one file.
            continue;
        }
        if (withFrameData) {
            const int number = expectedNumbers[f];
            // The roster is looked up only for a nonzero number; files named directly get an empty
            // link. The link is relative, so it resolves only if the page's folder sits beside the
            // tutorial folder.
            const std::string backLink =
                number != 0 ? std::string("../tutorial/e_") + roster::character(number).tutorialPage : "";
            // A failed measurement or write makes the file count as invalid, yet its summary line
            // is still printed.
            if (!frameData(path, text, defenderPath, defenderText, format, outDir, backLink)) ++invalid;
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
    // Frame data printed on the standard output stays a clean table, CSV or page.
    (withFrameData && outDir.empty() ? std::cerr : std::cout)
        << "zarvok-chara: " << files.size() << " character file" << (files.size() == 1 ? "" : "s")
        << " valid\n";
    return 0;
}
