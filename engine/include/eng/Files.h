// Asset access: search paths, full-path resolution and whole-file reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace eng {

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

    // The whole file, or nothing when it cannot be found or read.
    std::optional<std::string> readAll(const std::string& name) const;

    // The asset name of `relative` as seen from the folder of the asset `baseName`
    // ("tutorial/e_index.html" + "img/a.png" -> "tutorial/img/a.png"; "../x.png" from
    // "tutorial/e/p.html" -> "tutorial/x.png"). "." and ".." are folded; "" when the result would
    // climb above the top of the search path or `relative` is an absolute path (data files name files
    // among the resources only).
    static std::string resolveRelative(const std::string& baseName, const std::string& relative);

  private:
    std::vector<std::string> searchPaths_;
};

// The process-wide asset files.
Files& files();

}  // namespace eng
