// Fuzz target: the settings store. The input is read as a settings file (it must open without a
// crash, and rewriting what it read must give a store that reads the same); it is also cut into
// key / value pairs of every type that must read back exactly after a write and a reopen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "eng/Settings.h"

namespace {

struct Entry {
    char type;
    std::string key;
    std::string text;
};

// "T key \x1f value \x1e" records of the input; T picks bool, int or string.
std::vector<Entry> entriesOf(const std::string& input) {
    std::vector<Entry> out;
    std::size_t at = 0;
    while (at < input.size() && out.size() < 64) {
        const std::size_t end = std::min(input.find('\x1e', at), input.size());
        const std::string record = input.substr(at, end - at);
        at = end + 1;
        const std::size_t sep = record.find('\x1f');
        if (record.empty() || sep == std::string::npos) continue;
        const char type = "bis"[static_cast<unsigned char>(record[0]) % 3];
        out.push_back({type, record.substr(1, sep - 1), record.substr(sep + 1)});
    }
    return out;
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::QuietEngine engine;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = (fuzzsupport::scratchDir() / "settings.txt").string();
    std::filesystem::remove(path + ".damaged");

    // The input as a file: whatever it holds, the store opens; a key it read survives a rewrite.
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
        eng::Settings s(path);
        const std::string probeString = s.getString("userName", "\x01");
        const int probeInt = s.getInt("stage_num_saved", -7);
        const bool probeBool = s.getBool("SoundMode", false);
        s.setString("fuzz.touched", "1");
        if (s.lastWriteSucceeded()) {
            const eng::Settings again(path);
            check(again.getString("userName", "\x01") == probeString);
            check(again.getInt("stage_num_saved", -7) == probeInt);
            check(again.getBool("SoundMode", false) == probeBool);
        }
    }
    std::filesystem::remove(path);

    // The input as values: every one reads back as written.
    const std::vector<Entry> entries = entriesOf(input);
    {
        eng::Settings s(path);
        s.setWriteBehind(true);
        for (const Entry& e : entries) {
            if (e.type == 'b') s.setBool(e.key, !e.text.empty() && e.text[0] % 2 == 1);
            if (e.type == 'i') s.setInt(e.key, static_cast<int>(std::hash<std::string>{}(e.text)));
            if (e.type == 's') s.setString(e.key, e.text);
        }
        check(s.flushPending());
    }
    const eng::Settings reopened(path);
    // The last write of a key wins.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        bool later = false;
        for (std::size_t j = i + 1; j < entries.size(); ++j) later = later || entries[j].key == e.key;
        if (later) continue;
        if (e.type == 'b')
            check(reopened.getBool(e.key, e.text.empty() || e.text[0] % 2 == 0) ==
                  (!e.text.empty() && e.text[0] % 2 == 1));
        if (e.type == 'i')
            check(reopened.getInt(e.key) == static_cast<int>(std::hash<std::string>{}(e.text)));
        if (e.type == 's') check(reopened.getString(e.key, e.text + "x") == e.text);
    }
    std::filesystem::remove(path);
    return 0;
}
