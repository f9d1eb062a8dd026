// The bounded file reader, and asset files: search paths, resolution and whole-file reads.
#include "eng/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "eng/Log.h"

namespace eng {
namespace fs = std::filesystem;

// Finds, reads and replaces files, with a size cap on each read. Files::readAll turns a name into
// a path through locate, which tries the search paths in order, and hands that path to
// readBoundedFile, which takes its cap from the file kind given here. replaceFileWhole is the
// writing side and works on plain paths, without the search paths. resolveRelative works on text
// alone and never looks at the disk.
std::size_t maxFileBytes(FileKind kind) {
    constexpr std::size_t KiB = 1024, MiB = 1024 * KiB;
    switch (kind) {
        case FileKind::Settings:
            return 1 * MiB;  // a few hundred bytes in use
        case FileKind::Credentials:
            return 64 * KiB;  // one secret
        case FileKind::Config:
            return 64 * KiB;  // a few lines
        case FileKind::PadMappings:
            return 4 * MiB;  // the community database is about 0.5 MB
        case FileKind::Replay:
            return 16 * MiB;  // a whole run is well under 1 MB packed
        case FileKind::Character:
            return 4 * MiB;  // the largest shipped file is about 60 KB
        case FileKind::Page:
            return 2 * MiB;  // the shipped pages are under 10 KB
        case FileKind::Particles:
            return 256 * KiB;  // a few KB
        case FileKind::InputScript:
            return 64 * MiB;  // long scripted runs
        case FileKind::Asset:
            return 64 * MiB;
    }
    // Reached by a value that has no case above, so that such a kind is still capped.
    return 64 * MiB;
}

namespace {

class FdCloser {
  public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Two owners of one descriptor would close it twice, and the second close could hit an
    // unrelated file that was given the same number in between.
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

  private:
    int fd_;
};

// Builds the result from a fresh FileRead, so bytes gathered before a failure are dropped and the
// caller never gets part of a file.
FileRead refused(FileRead::Status status, const std::string& path, std::string reason, RefusalLog logging) {
    if (logging == RefusalLog::Warn)
        log(LogLevel::Warning, "file %s not read: %s", path.c_str(), reason.c_str());
    FileRead r;
    r.status = status;
    r.reason = std::move(reason);
    return r;
}

}  // namespace

// Checks are made on the open descriptor, not on the path, so the file that was measured is also
// the one that is read, even if the path is replaced meanwhile. A missing file is an ordinary
// answer: it keeps the default status and writes no log line, whatever the logging argument says.
FileRead readBoundedFile(const std::string& path, FileKind kind, RefusalLog logging) {
    const std::size_t cap = maxFileBytes(kind);
    const std::string limit = "larger than " + std::to_string(cap) + " bytes";
    // O_NONBLOCK: opening a FIFO without a writer must not wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Kept at once, because later calls may overwrite errno.
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) {
            FileRead r;
            r.reason = "no such file";
            return r;
        }
        return refused(FileRead::Status::Unreadable, path, std::strerror(err), logging);
    }
    const FdCloser closer(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refused(FileRead::Status::Unreadable, path, std::strerror(errno), logging);
    if (!S_ISREG(st.st_mode))
        return refused(FileRead::Status::NotRegular, path, "not a regular file", logging);
    if (static_cast<std::uint64_t>(st.st_size) > cap)
        return refused(FileRead::Status::TooLarge, path, limit, logging);
    FileRead r;
    // The size has passed the cap by now, so this reservation is bounded as well.
    r.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refused(FileRead::Status::Unreadable, path, std::strerror(errno), logging);
        if (n == 0) break;
        // The size from fstat may be out of date if the file grows during the read, so the cap is
        // applied again to what arrives. With a cap of 65536, a first read of 65536 bytes passes,
        // and one more byte in the next read makes 65537 and is refused.
        if (r.bytes.size() + static_cast<std::size_t>(n) > cap)
            return refused(FileRead::Status::TooLarge, path, limit, logging);
        r.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    r.status = FileRead::Status::Read;
    return r;
}

void Files::addSearchPath(const std::string& dir) {
    searchPaths_.push_back(dir);
}

void Files::clearSearchPaths() {
    searchPaths_.clear();
}

namespace {

// Regular files only, or anything but a folder (for the bounded reader, which refuses the rest
// itself, with its log line).
bool acceptable(const fs::path& p, bool regularOnly) {
    // The overload with an error code reports a missing path without throwing. Status follows
    // symbolic links, so a link to a regular file counts as one.
    std::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    if (ec || !fs::exists(status)) return false;
    return regularOnly ? fs::is_regular_file(status) : !fs::is_directory(status);
}

}  // namespace

// Returns an empty string when nothing fits. An absolute name is used as it stands, without the
// search paths.
std::string Files::locate(const std::string& name, bool regularOnly) const {
    if (name.empty()) return "";
    const fs::path p(name);
    if (p.is_absolute()) return acceptable(p, regularOnly) ? name : "";
    // A relative name must stay inside its search path.
    for (const auto& part : p) {
        // Whole components are compared: "a..b" passes, while "a/../b" is refused although it
        // would stay inside.
        if (part == "..") return "";
    }
    // The first folder that has the name wins, so the order of the addSearchPath calls sets the
    // precedence.
    for (const auto& dir : searchPaths_) {
        const fs::path candidate = fs::path(dir) / p;
        if (acceptable(candidate, regularOnly)) return candidate.string();
    }
    return "";
}

namespace {

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered. If 4 of 10 are taken, the next round offers the
        // remaining 6 from offset 4.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Writes a neighbouring ".part" file and renames it over the target, so a reader sees either the
// old contents or the new ones, never a mixture. The neighbour lies in the same folder because
// rename cannot cross file systems. The target becomes a new file, so permissions set on the old
// one are not carried over.
bool replaceFileWhole(const std::string& path, const std::string& bytes, std::string& error, bool durable) {
    const std::string temporary = path + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // The data must reach the disk before the rename does, or a crash could leave the new name on
    // incomplete contents.
    const bool written = writeAll(fd, bytes) && (!durable || ::fsync(fd) == 0);
    // Saved before close, which may change errno.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int err = written && closed ? errno : writeErrno;
        ::unlink(temporary.c_str());
        error = "writing " + path + " failed: " + std::strerror(err);
        return false;
    }
    // The rename is an entry in the folder, so the folder is synced too. The new file is already
    // in place, so the result stays true whatever happens here.
    if (durable) {
        const fs::path parent = fs::path(path).parent_path();
        const int dfd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return true;
}

std::string Files::fullPathFor(const std::string& name) const {
    return locate(name, true);
}

std::optional<std::string> Files::readAll(const std::string& name, FileKind kind) const {
    // Accepts more than regular files, so that a FIFO, for example, reaches the bounded reader and
    // its refusal is logged.
    const std::string path = locate(name, false);
    if (path.empty()) return std::nullopt;
    FileRead r = readBoundedFile(path, kind);
    if (!r.ok()) return std::nullopt;
    // A member is not moved out implicitly on return; without the move the whole contents would be
    // copied.
    return std::move(r.bytes);
}

// Resolves a name against the folder of baseName: "fx/rain/drop.txt" with "../img/a.png" gives the
// parts fx and rain, drops rain, and returns "fx/img/a.png". An empty string means refused.
std::string Files::resolveRelative(const std::string& baseName, const std::string& relative) {
    // A data file names files among the resources only: an absolute path is refused like a name
    // that climbs out with "..".
    if (relative.empty() || relative[0] == '/') return "";
    std::vector<std::string> parts;
    auto push = [&parts](const std::string& text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            // The last part has no slash after it, so the end of the text stands in; start then
            // passes the size and the loop ends.
            const std::size_t slash = std::min(text.find('/', start), text.size());
            const std::string part = text.substr(start, slash - start);
            start = slash + 1;
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                // Nothing is left to drop, so the name climbs above the root: "fx/a.txt" with
                // "../../x" ends here.
                if (parts.empty()) return false;
                parts.pop_back();
            } else {
                parts.push_back(part);
            }
        }
        return true;
    };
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
