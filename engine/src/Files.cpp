// Asset files: search paths, resolution and whole-file reads.
#include "eng/Files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace eng {
namespace fs = std::filesystem;

// Order matters: fullPathFor tries the directories as they were added and takes the first hit, so
// an earlier directory overrides a later one.
void Files::addSearchPath(const std::string& dir) {
    searchPaths_.push_back(dir);
}

void Files::clearSearchPaths() {
    searchPaths_.clear();
}

std::string Files::fullPathFor(const std::string& name) const {
    if (name.empty()) return "";
    const fs::path p(name);
    if (p.is_absolute()) {
        // The error_code overload turns a filesystem error into "not a regular file" instead of an
        // exception.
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

// An empty file gives an empty string; nullopt means that the name did not resolve or the file
// could not be read.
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

// Works on the text alone and never looks at the disk. Base "ui/menu/main.json" with
// "../img/a.png" starts from ui, menu; ".." drops menu, giving "ui/img/a.png". With
// "../../../a.png" the parts run out and the result is "".
std::string Files::resolveRelative(const std::string& baseName, const std::string& relative) {
    // A data file names files among the resources only: an absolute path is refused like a name
    // that climbs out with "..".
    if (relative.empty() || relative[0] == '/') return "";
    std::vector<std::string> parts;
    auto push = [&parts](const std::string& text) {
        std::size_t start = 0;
        // After the last part start becomes size + 1, which ends the loop; std::min turns "no
        // slash found" into the end of the text.
        while (start <= text.size()) {
            const std::size_t slash = std::min(text.find('/', start), text.size());
            const std::string part = text.substr(start, slash - start);
            start = slash + 1;
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                if (parts.empty()) return false;
                parts.pop_back();
            } else {
                parts.push_back(part);
            }
        }
        return true;
    };
    // The base's own file name is dropped; a base without a slash contributes no parts.
    const std::size_t lastSlash = baseName.rfind('/');
    if (lastSlash != std::string::npos && !push(baseName.substr(0, lastSlash))) return "";
    if (!push(relative)) return "";
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

Files& files() {
    static Files instance;
    return instance;
}

}  // namespace eng
