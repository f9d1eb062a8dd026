// Protected credential storage over the atomic key-value file, restricted to the user.
#include "eng/Credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "eng/Log.h"
#include "eng/Settings.h"

namespace eng {
namespace {

// Takes group and other permissions off a regular file that exists (one copied in by hand, say).
// Opened without waiting and changed through its descriptor, so a path that names a FIFO or a
// device (directly or by a link) is neither waited on nor has its permissions changed.
void restrictToOwner(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) {
        log(LogLevel::Warning, "credentials: cannot restrict %s to its owner", path.c_str());
    }
    ::close(fd);
}

}  // namespace

Credentials::Credentials(std::string filePath) {
    restrictToOwner(filePath);
    store_ = std::make_unique<Settings>(std::move(filePath), FileKind::Credentials);
}

Credentials::~Credentials() = default;

std::optional<std::string> Credentials::read(const std::string& key) const {
    if (!store_->has(key)) return std::nullopt;
    return store_->getString(key);
}

bool Credentials::write(const std::string& key, const std::string& value) {
    // The store writes through a temporary file created with mode 0600 and renamed into place.
    store_->setString(key, value);
    return store_->lastWriteSucceeded();
}

bool Credentials::remove(const std::string& key) {
    if (!store_->has(key)) return true;
    store_->remove(key);
    return store_->lastWriteSucceeded();
}

const std::string& Credentials::filePath() const {
    return store_->filePath();
}

namespace {

std::unique_ptr<Credentials>& installed() {
    static std::unique_ptr<Credentials> c;
    return c;
}

std::unique_ptr<Credentials>& besideSettings() {
    static std::unique_ptr<Credentials> c;
    return c;
}

}  // namespace

Credentials& credentials() {
    if (installed()) return *installed();
    const std::filesystem::path settingsFile(settings().filePath());
    const std::string path = (settingsFile.parent_path() / "credentials.txt").string();
    auto& c = besideSettings();
    if (!c || c->filePath() != path) c = std::make_unique<Credentials>(path);
    return *c;
}

std::unique_ptr<Credentials> setCredentials(std::unique_ptr<Credentials> c) {
    std::unique_ptr<Credentials> old = std::move(installed());
    installed() = std::move(c);
    return old;
}

}  // namespace eng
