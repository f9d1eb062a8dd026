// The process's resident memory, from /proc/self/status (Linux), for the memory benchmarks.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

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

}  // namespace benchrun
