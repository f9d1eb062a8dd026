// The process's resident memory, from /proc/self/status (Linux), for the memory benchmarks.
#pragma once

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace benchrun {

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM"), or -1.
inline long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    }
    return -1;
}

// Resident kilobytes by what is mapped (/proc/self/smaps): each file by its name, anonymous
// memory as "[anonymous]", the heap and stacks as the kernel names them; largest first.
inline std::vector<std::pair<std::string, long>> residentByMapping() {
    std::ifstream in("/proc/self/smaps");
    std::map<std::string, long> kb;
    std::string line, current = "[anonymous]";
    while (std::getline(in, line)) {
        if (line.compare(0, 4, "Rss:") == 0) {
            kb[current] += std::stol(line.substr(4));
            continue;
        }
        // A mapping's header: "start-end perms offset dev inode [name]"; field lines end in "kB"
        // or name flags.
        const std::size_t dash = line.find('-');
        if (dash == std::string::npos || dash == 0 || line.find(':') < dash) continue;
        std::istringstream header(line);
        std::string range, perms, offset, dev, inode, name;
        header >> range >> perms >> offset >> dev >> inode;
        std::getline(header, name);
        name.erase(0, name.find_first_not_of(' '));
        current = name.empty() ? "[anonymous]" : name;
    }
    std::vector<std::pair<std::string, long>> out(kb.begin(), kb.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

}  // namespace benchrun
