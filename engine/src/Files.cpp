// Asset files: search paths, resolution and whole-file reads.
#include "eng/Files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace eng {
namespace fs = std::filesystem;

void Files::addSearchPath(const std::string& dir) { searchPaths_.push_back(dir); }

void Files::clearSearchPaths() { searchPaths_.clear(); }

std::string Files::fullPathFor(const std::string& name) const {
    if (name.empty()) return "";
    const fs::path p(name);
    if (p.is_absolute()) {
        std::error_code ec;
        return fs::is_regular_file(p, ec) ? name : "";
    }
    // A relative name must stay inside its search path.
    for (const auto& part : p) {
        if (part == "..") return "";
    }
    for (const auto& dir : searchPaths_) {
        const fs::path candidate = fs::path(dir) / p;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return "";
}

std::optional<std::string> Files::readAll(const std::string& name) const {
    const std::string path = fullPathFor(name);
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return out.str();
}

Files& files() {
    static Files instance;
    return instance;
}

}  // namespace eng
