// Key-value settings store with typed getters and setters, kept in one file in the user's
// configuration folder. Every flush reaches the disk atomically (temporary file, fsync, rename,
// fsync of the folder), so a crash leaves the old or the new contents; a damaged file is moved aside
// with one log line and the defaults are used.
//
// File format (text, UTF-8): a first line "# zarvok settings 2", then one "T<TAB>key<TAB>value" line
// per key, T being b (bool: true/false), i (int, decimal) or s (string); backslash, tab, CR and LF
// are escaped as \\, \t, \r, \n. Files of format 1 (untyped "key<TAB>value" lines) are still read;
// each of their values takes the type of the first getter that reads it, and one never read is
// written back as a bool ("true"/"false"), an int (a decimal number) or else a string. Lines may end
// in CR LF.
//
// Only a regular file of at most 1 MiB is read (eng::readBoundedFile). A file that cannot be read (no
// permission, a FIFO, a folder) is never written over: the store keeps its changes in memory for the run and
// says so in the log. A symbolic link is written through to the file it names. Two copies of the game on one
// folder take turns under an advisory lock ("settings.txt.lock"), and each write re-reads the file
// and changes only the keys this copy set or removed, so neither undoes the other's changes.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "eng/Files.h"

namespace eng {

class Settings {
  public:
    // Opens (or will create) the store at `filePath`. The folder is created when needed. `kind`
    // bounds the size of the file it reads.
    explicit Settings(std::string filePath, FileKind kind = FileKind::Settings);
    ~Settings();

    // A key stored with another type reads as the default (a string "12" is not an int).
    bool getBool(const std::string& key, bool defaultValue = false) const;
    int getInt(const std::string& key, int defaultValue = 0) const;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;

    // Setters change the store in memory and write it to disk (the store persists on its own; flush()
    // is kept for callers that want to be explicit). With write-behind on, setters only mark the
    // store changed and the director writes it once at the end of the tick (flushPending), so a run
    // record of sixteen keys costs one write instead of sixteen.
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setString(const std::string& key, const std::string& value);
    void remove(const std::string& key);
    bool has(const std::string& key) const;

    // Writes the store to disk now. Returns false (and logs) when the write failed or the store is
    // read-only; the old file is then left as it was.
    bool flush();

    // Write-behind (off by default; the desktop program turns it on). Turning it off writes what is
    // pending. The destructor writes what is pending too.
    void setWriteBehind(bool on);
    bool isWriteBehind() const { return writeBehind_; }
    bool hasPendingWrites() const { return pending_; }
    // Writes the store when a change is pending; true when nothing was pending or the write succeeded.
    bool flushPending();

    const std::string& filePath() const { return filePath_; }
    // False after a write that did not reach the disk, until the next one that does.
    bool lastWriteSucceeded() const { return lastWriteOk_; }

    // Test seam: makes the next write fail at the given step, as a full disk or a crash would
    // (Rename: the temporary file is written and synced, then the rename fails).
    enum class WriteStep { None, OpenTemporary, WriteTemporary, Rename };
    void failNextWriteAt(WriteStep step) { injectedFailure_ = step; }

    // One stored value. An untyped value of the older format ('?') takes its type when first read.
    struct StoredValue {
        mutable char type = 's';  // 'b', 'i', 's' or '?'
        mutable std::string text;
    };

    // False when the file existed but could not be read at start: writes are refused for the run.
    bool isReadOnly() const { return readOnly_; }

  private:
    using Value = StoredValue;
    void markChanged(const std::string& key);
    void load();
    void set(const std::string& key, char type, std::string text);
    const Value* find(const std::string& key, char type) const;
    std::string filePath_;
    FileKind kind_;
    std::map<std::string, Value> values_;
    std::set<std::string> changed_;  // keys set or removed since the last write that reached the disk
    bool readOnly_ = false;
    bool lastWriteOk_ = true;
    bool writeBehind_ = false;
    bool pending_ = false;
    WriteStep injectedFailure_ = WriteStep::None;
};

// The file path for an application name under the XDG base-directory rules:
// $XDG_CONFIG_HOME/<app>/settings.txt when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/<app>/settings.txt.
std::string defaultSettingsPath(const std::string& appName);

// The process-wide store. The host opens it at start-up; before that (and in unit tests that never
// open one) an in-memory store that writes to a temporary file is used.
Settings& settings();
std::unique_ptr<Settings> setSettings(std::unique_ptr<Settings> s);
// The process-wide store when one is open (never creates one), else nullptr.
Settings* settingsIfOpen();

}  // namespace eng
