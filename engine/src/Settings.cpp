// Key-value settings store kept in one text file: one "key<TAB>value" line per key, with tabs,
// newlines and backslashes escaped. Writes go through a temporary file that is synced and renamed.
#include "eng/Settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "eng/Log.h"

namespace eng {
namespace fs = std::filesystem;
namespace {

std::string escape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += ch;
        }
    }
    return out;
}

bool unescape(const std::string& s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
        }
    }
    return true;
}

constexpr const char* kHeader = "# zarvok settings 1";

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Settings::Settings(std::string filePath) : filePath_(std::move(filePath)) { load(); }

Settings::~Settings() = default;

void Settings::load() {
    std::ifstream in(filePath_, std::ios::binary);
    if (!in) return;
    std::string line;
    std::map<std::string, std::string> parsed;
    bool ok = static_cast<bool>(std::getline(in, line)) && line == kHeader;
    while (ok && std::getline(in, line)) {
        const auto tab = line.find('\t');
        std::string key, value;
        if (tab == std::string::npos || !unescape(line.substr(0, tab), key) ||
            !unescape(line.substr(tab + 1), value)) {
            ok = false;
            break;
        }
        parsed[key] = value;
    }
    if (!ok) {
        const std::string aside = filePath_ + ".damaged";
        std::error_code ec;
        fs::rename(filePath_, aside, ec);
        log(LogLevel::Warning, "settings: %s is damaged; moved to %s, using defaults", filePath_.c_str(),
            aside.c_str());
        return;
    }
    values_ = std::move(parsed);
}

bool Settings::getBool(const std::string& key, bool defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    return it->second == "true" || it->second == "1";
}

int Settings::getInt(const std::string& key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    return static_cast<int>(std::strtol(it->second.c_str(), nullptr, 10));
}

std::string Settings::getString(const std::string& key, const std::string& defaultValue) const {
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void Settings::setBool(const std::string& key, bool value) {
    values_[key] = value ? "true" : "false";
    flush();
}

void Settings::setInt(const std::string& key, int value) {
    values_[key] = std::to_string(value);
    flush();
}

void Settings::setString(const std::string& key, const std::string& value) {
    values_[key] = value;
    flush();
}

void Settings::remove(const std::string& key) {
    if (values_.erase(key) != 0) flush();
}

bool Settings::has(const std::string& key) const { return values_.count(key) != 0; }

bool Settings::flush() {
    std::ostringstream out;
    out << kHeader << '\n';
    for (const auto& [key, value] : values_) out << escape(key) << '\t' << escape(value) << '\n';
    const std::string data = out.str();

    const fs::path target(filePath_);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string temp = filePath_ + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        log(LogLevel::Error, "settings: cannot write %s", temp.c_str());
        return false;
    }
    const bool written = writeAll(fd, data) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), filePath_.c_str()) != 0) {
        ::unlink(temp.c_str());
        log(LogLevel::Error, "settings: cannot replace %s", filePath_.c_str());
        return false;
    }
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::string defaultSettingsPath(const std::string& appName) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home != nullptr ? home : ".") / ".config";
    }
    return (base / appName / "settings.txt").string();
}

namespace {
std::unique_ptr<Settings>& settingsRef() {
    static std::unique_ptr<Settings> s;
    return s;
}
}  // namespace

Settings& settings() {
    auto& s = settingsRef();
    if (!s) {
        // No store opened by the host (unit tests): a private file in the temporary folder.
        const fs::path dir = fs::temp_directory_path() / ("zarvok-settings-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(dir, ec);
        s = std::make_unique<Settings>((dir / "settings.txt").string());
    }
    return *s;
}

std::unique_ptr<Settings> setSettings(std::unique_ptr<Settings> s) {
    std::unique_ptr<Settings> old = std::move(settingsRef());
    settingsRef() = std::move(s);
    return old;
}

}  // namespace eng
