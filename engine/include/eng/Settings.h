// Key-value settings store with typed getters and setters, kept in one file in the user's
// configuration folder. Every flush reaches the disk atomically (temporary file, fsync, rename,
// fsync of the folder), so a crash leaves the old or the new contents; a damaged file is moved aside
// with one log line and the defaults are used.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace eng {

class Settings {
public:
    // Opens (or will create) the store at `filePath`. The folder is created when needed.
    explicit Settings(std::string filePath);
    ~Settings();

    bool getBool(const std::string& key, bool defaultValue = false) const;
    int getInt(const std::string& key, int defaultValue = 0) const;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;

    // Setters change the store in memory and write it to disk (the store persists on its own; flush()
    // is kept for callers that want to be explicit).
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setString(const std::string& key, const std::string& value);
    void remove(const std::string& key);
    bool has(const std::string& key) const;

    // Writes the store to disk now. Returns false (and logs) when the write failed; the old file
    // is then left as it was.
    bool flush();

    const std::string& filePath() const { return filePath_; }

private:
    void load();
    std::string filePath_;
    std::map<std::string, std::string> values_;  // typed text form, see Settings.cpp
};

// The file path for an application name under the XDG rules: $XDG_CONFIG_HOME/<app>/settings.xml,
// or ~/.config/<app>/settings.xml.
std::string defaultSettingsPath(const std::string& appName);

// The process-wide store. The host opens it at start-up; before that (and in unit tests that never
// open one) an in-memory store that writes to a temporary file is used.
Settings& settings();
std::unique_ptr<Settings> setSettings(std::unique_ptr<Settings> s);

}  // namespace eng
