// File access: the bounded reader every file the game reads goes through, and the asset search
// paths with full-path resolution and whole-file reads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// What a file is read as. Each kind has a size past which a file cannot be one of ours: a larger
// one is refused before it is read, so a wrong or hostile file costs no memory and no time.
enum class FileKind {
    Settings,     // the settings store
    Credentials,  // the protected credentials file
    Config,       // small hand-edited configuration files (online.conf, controls.conf)
    PadMappings,  // a game controller mapping database
    Replay,       // a replay file (compressed)
    Character,    // a character data file
    Page,         // a tutorial page or its style sheet
    Particles,    // a particle description
    InputScript,  // a scripted input file of the desktop program
    Asset,        // any other data file among the resources
};
std::size_t maxFileBytes(FileKind kind);

// The outcome of a bounded read: the bytes when Read, else why not.
struct FileRead {
    enum class Status { Read, Missing, NotRegular, TooLarge, Unreadable };
    Status status = Status::Missing;
    std::string bytes;
    std::string reason;  // "" when read
    bool ok() const { return status == Status::Read; }
};

// Reads the whole file at `path` when it is a regular file of at most maxFileBytes(kind) bytes.
// A FIFO, a device or a folder is refused without reading and without waiting (the open does
// not block on a FIFO), a file larger than the cap before reading, one that grows past the cap
// while it is read when it passes it. Every refusal except a missing file logs one warning
// naming the file and the reason, unless the caller logs its own line with them (Quiet).
enum class RefusalLog { Warn, Quiet };
FileRead readBoundedFile(const std::string& path, FileKind kind, RefusalLog logging = RefusalLog::Warn);

// Replaces the file at `path` whole with `bytes`: a temporary file beside it is written and synced,
// renamed over it, and the folder synced, so that after a crash or a power cut the file holds the
// old or the new bytes, never an empty or torn file. `durable` false skips the two syncs (for
// measuring what they cost). False, with the reason, when it cannot be written; the old file is
// then untouched and the temporary one removed.
bool replaceFileWhole(const std::string& path, const std::string& bytes, std::string& error,
                      bool durable = true);

class Files {
  public:
    // Search paths are tried in the order added; an absolute name is used as it stands.
    void addSearchPath(const std::string& dir);
    void clearSearchPaths();
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }

    // The full path of an existing file, or "" when no search path holds it. A name that would
    // leave its search path ("../x") is not resolved.
    std::string fullPathFor(const std::string& name) const;
    bool exists(const std::string& name) const { return !fullPathFor(name).empty(); }

    // The whole file, or nothing when it cannot be found or read, or is refused by the bounded
    // reader for its kind.
    std::optional<std::string> readAll(const std::string& name, FileKind kind = FileKind::Asset) const;

    // The asset name of `relative` as seen from the folder of the asset `baseName`
    // ("tutorial/e_index.html" + "img/a.png" -> "tutorial/img/a.png"; "../x.png" from
    // "tutorial/e/p.html" -> "tutorial/x.png"). "." and ".." are folded; "" when the result would
    // climb above the top of the search path or `relative` is an absolute path (data files name files
    // among the resources only).
    static std::string resolveRelative(const std::string& baseName, const std::string& relative);

  private:
    std::string locate(const std::string& name, bool regularOnly) const;

    std::vector<std::string> searchPaths_;
};

// The process-wide asset files.
Files& files();

}  // namespace eng
