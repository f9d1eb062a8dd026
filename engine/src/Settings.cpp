// Key-value settings store kept in one text file (format in Settings.h). Every write goes through a
// temporary file that is written, synced and renamed over the old one, then the folder is synced.
#include "eng/Settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "eng/Files.h"
#include "eng/Log.h"

namespace eng {
namespace fs = std::filesystem;
namespace {

constexpr const char* kHeaderV1 = "# zarvok settings 1";
constexpr const char* kHeaderV2 = "# zarvok settings 2";
// Values read from a format-1 file carry no type and answer every getter.
constexpr char kUntyped = '?';

std::string escape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (const char ch : s) {
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

bool unescape(const std::string& s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\t' || s[i] == '\r') return false;
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    return true;
}

bool parseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool validValue(char type, const std::string& text) {
    int ignored = 0;
    switch (type) {
        case 'b':
            return text == "true" || text == "false";
        case 'i':
            return parseInt(text, ignored);
        case 's':
            return true;
        default:
            return false;
    }
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A free name beside the file for a damaged copy: "<file>.damaged", then "<file>.damaged.2", ...
std::string asideName(const std::string& filePath) {
    std::string candidate = filePath + ".damaged";
    for (int n = 2; n < 1000; ++n) {
        std::error_code ec;
        if (!fs::exists(candidate, ec)) break;
        candidate = filePath + ".damaged." + std::to_string(n);
    }
    return candidate;
}

// Parses the text of a settings file of either format. False with the failing line's number.
bool parseStore(const std::string& text, std::map<std::string, Settings::StoredValue>& parsed,
                int& lineNumber) {
    std::istringstream in(text);
    std::string line;
    // A file edited on another system may end its lines with CR LF.
    auto next = [&]() {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++lineNumber;
        return true;
    };
    lineNumber = 0;
    if (!next()) return false;
    const bool typed = line == kHeaderV2;
    if (!typed && line != kHeaderV1) return false;
    while (next()) {
        Settings::StoredValue value;
        std::string keyField = line;
        if (typed) {
            if (line.size() < 2 || line[1] != '\t') return false;
            value.type = line[0];
            keyField = line.substr(2);
        } else {
            value.type = kUntyped;
        }
        const auto tab = keyField.find('\t');
        std::string key;
        if (tab == std::string::npos || !unescape(keyField.substr(0, tab), key) ||
            !unescape(keyField.substr(tab + 1), value.text) || (typed && !validValue(value.type, value.text)))
            return false;
        parsed[key] = std::move(value);
    }
    return true;
}

// The type an untyped value of the older format is written back with when no getter has read it
// yet: what its text can only have been written as.
char inferredType(const std::string& text) {
    int ignored = 0;
    if (text == "true" || text == "false") return 'b';
    if (parseInt(text, ignored)) return 'i';
    return 's';
}

// An exclusive advisory lock on "<file>.lock" while a copy of the game merges and writes the store,
// so that two copies on one folder take turns. Released (and closed) at the end of the scope.
// The file a write replaces: the settings path itself, or the file its chain of symbolic links
// names (so that a linked settings file stays a link).
fs::path resolvedPath(const std::string& filePath) {
    fs::path p = filePath;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

class StoreLock {
  public:
    explicit StoreLock(const std::string& filePath) {
        fd_ = ::open((filePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

  private:
    int fd_ = -1;
};
}  // namespace

Settings::Settings(std::string filePath, FileKind kind) : filePath_(std::move(filePath)), kind_(kind) {
    load();
}

Settings::~Settings() {
    flushPending();
}

void Settings::setWriteBehind(bool on) {
    writeBehind_ = on;
    if (!on) flushPending();
}

bool Settings::flushPending() {
    return pending_ ? flush() : true;
}

void Settings::load() {
    // A FIFO, a device or a folder is refused without reading (the open does not wait for a FIFO's
    // writer), a file larger than a settings file can be is moved aside as damaged.
    FileRead read = readBoundedFile(filePath_, kind_, RefusalLog::Quiet);
    const std::string& why = read.reason;
    switch (read.status) {
        case FileRead::Status::Missing:
            return;
        case FileRead::Status::NotRegular:
        case FileRead::Status::Unreadable:
            // Never write defaults over a file that may hold the player's data: this run keeps its
            // changes in memory only.
            readOnly_ = true;
            log(LogLevel::Error,
                "settings: cannot read %s (%s); using defaults and leaving the file as it is (changes are "
                "not saved this run)",
                filePath_.c_str(), why.c_str());
            return;
        case FileRead::Status::TooLarge:
        case FileRead::Status::Read:
            break;
    }
    std::map<std::string, Value> parsed;
    int lineNumber = 0;
    if (!read.ok() || !parseStore(read.bytes, parsed, lineNumber)) {
        std::error_code ec;
        const std::string aside = asideName(filePath_);
        fs::rename(filePath_, aside, ec);
        const std::string where = read.ok() ? "line " + std::to_string(lineNumber) : read.reason;
        log(LogLevel::Warning, "settings: %s is damaged (%s); moved to %s, using defaults", filePath_.c_str(),
            where.c_str(), ec ? "nowhere (rename failed)" : aside.c_str());
        return;
    }
    values_ = std::move(parsed);
}

const Settings::Value* Settings::find(const std::string& key, char type) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return nullptr;
    if (it->second.type != type && it->second.type != kUntyped) return nullptr;
    return &it->second;
}

bool Settings::getBool(const std::string& key, bool defaultValue) const {
    const Value* v = find(key, 'b');
    if (v == nullptr) return defaultValue;
    bool out = defaultValue;
    if (v->text == "true" || v->text == "1") {
        out = true;
    } else if (v->text == "false" || v->text == "0") {
        out = false;
    } else {
        return defaultValue;
    }
    if (v->type == kUntyped) {
        v->type = 'b';
        v->text = out ? "true" : "false";
    }
    return out;
}

int Settings::getInt(const std::string& key, int defaultValue) const {
    const Value* v = find(key, 'i');
    int out = 0;
    if (v == nullptr || !parseInt(v->text, out)) return defaultValue;
    if (v->type == kUntyped) v->type = 'i';
    return out;
}

std::string Settings::getString(const std::string& key, const std::string& defaultValue) const {
    const Value* v = find(key, 's');
    if (v == nullptr) return defaultValue;
    if (v->type == kUntyped) v->type = 's';
    return v->text;
}

void Settings::markChanged(const std::string& key) {
    changed_.insert(key);
    if (writeBehind_) {
        pending_ = true;
    } else {
        flush();
    }
}

void Settings::set(const std::string& key, char type, std::string text) {
    Value& v = values_[key];
    v.type = type;
    v.text = std::move(text);
    markChanged(key);
}

void Settings::setBool(const std::string& key, bool value) {
    set(key, 'b', value ? "true" : "false");
}

void Settings::setInt(const std::string& key, int value) {
    set(key, 'i', std::to_string(value));
}

void Settings::setString(const std::string& key, const std::string& value) {
    set(key, 's', value);
}

void Settings::remove(const std::string& key) {
    if (values_.erase(key) == 0) return;
    markChanged(key);
}

bool Settings::has(const std::string& key) const {
    return values_.count(key) != 0;
}

bool Settings::flush() {
    // One attempt per change, as without write-behind: a failed write is logged once, not retried
    // every tick; the next change tries again.
    pending_ = false;
    if (readOnly_) {
        lastWriteOk_ = false;
        return false;
    }
    const fs::path target = resolvedPath(filePath_);
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    std::error_code ec;
    fs::create_directories(dir, ec);
    const StoreLock lock(target.string());
    // What another copy of the game wrote since we read the file stays; only our changes go over it.
    std::map<std::string, Value> onDisk;
    int lineNumber = 0;
    const FileRead current = readBoundedFile(target.string(), kind_, RefusalLog::Quiet);
    if (current.ok() && parseStore(current.bytes, onDisk, lineNumber)) {
        for (const std::string& key : changed_) {
            const auto it = values_.find(key);
            if (it == values_.end()) {
                onDisk.erase(key);
            } else {
                onDisk[key] = it->second;
            }
        }
        // An untyped value still on disk was rewritten by nobody: keep the type a getter found here.
        for (auto& [key, value] : onDisk) {
            const auto it = values_.find(key);
            if (value.type == kUntyped && it != values_.end()) value = it->second;
        }
        values_ = std::move(onDisk);
    }
    std::ostringstream out;
    out << kHeaderV2 << '\n';
    for (const auto& [key, value] : values_) {
        const char type = value.type == kUntyped ? inferredType(value.text) : value.type;
        out << type << '\t' << escape(key) << '\t' << escape(value.text) << '\n';
    }
    const std::string data = out.str();
    const WriteStep failure = injectedFailure_;
    injectedFailure_ = WriteStep::None;

    // A temporary file left behind by an earlier crash is simply overwritten here; the store
    // itself is only ever replaced by a complete, synced file.
    const std::string temp = target.string() + ".tmp";
    const int fd = failure == WriteStep::OpenTemporary
                       ? -1
                       : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        log(LogLevel::Error, "settings: cannot create %s (%s); the stored settings are unchanged",
            temp.c_str(), failure == WriteStep::OpenTemporary ? "injected failure" : std::strerror(errno));
        lastWriteOk_ = false;
        return false;
    }
    const bool written = failure != WriteStep::WriteTemporary && writeAll(fd, data) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    const bool renamed =
        written && closed && failure != WriteStep::Rename && std::rename(temp.c_str(), target.c_str()) == 0;
    if (!renamed) {
        const int err = errno;
        ::unlink(temp.c_str());
        log(LogLevel::Error, "settings: cannot replace %s (%s); the stored settings are unchanged",
            filePath_.c_str(), failure != WriteStep::None ? "injected failure" : std::strerror(err));
        lastWriteOk_ = false;
        return false;
    }
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    lastWriteOk_ = true;
    changed_.clear();
    return true;
}

std::string defaultSettingsPath(const std::string& appName) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home != nullptr && home[0] != '\0' ? home : ".") / ".config";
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

Settings* settingsIfOpen() {
    return settingsRef().get();
}

std::unique_ptr<Settings> setSettings(std::unique_ptr<Settings> s) {
    std::unique_ptr<Settings> old = std::move(settingsRef());
    settingsRef() = std::move(s);
    return old;
}

}  // namespace eng
