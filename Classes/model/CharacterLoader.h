// The character data loader: one character file (XML) read into a Fighter. The whole file is
// validated first, every problem with its file, line and reason; a fighter is filled only from a
// valid file. GameManager offers the same operations under the same names.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Fighter;

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// One problem found in a character file: where and why.
struct CharaProblem {
    std::string file;
    int line = 0;         // 0 when the problem has no line (unreadable file)
    std::string element;  // the element concerned ("" when none)
    std::string reason;
    std::string toString() const;  // "file:line: reason"
};

// Result of loading a character file. ok is false when the file was refused; the fighter is then
// left as it was.
struct CharaLoadStatus {
    bool ok = false;
    std::vector<CharaProblem> problems;
    // Things that load but are probably not what the author meant (a value that is not a plain
    // number, an attack that can never connect...). They do not make the file invalid.
    std::vector<CharaProblem> warnings;
    std::string message() const;  // all problems, one per line
};

class CharacterLoader {
  public:
    CharacterLoader();
    ~CharacterLoader();
    CharacterLoader(const CharacterLoader&) = delete;
    CharacterLoader& operator=(const CharacterLoader&) = delete;

    // The parsed document's root element, or nullptr. The document stays alive until the next call.
    tinyxml2::XMLElement* readDataFromXml(const char* path);
    // Validates the whole file first; fills the fighter only when it is valid.
    CharaLoadStatus readDataFromXml_Fighter(const char* path, Fighter* fighter);
    // Validation alone (the character checker uses it).
    static CharaLoadStatus validateCharacterFile(const std::string& path);
    // The same on a file's contents already read; `file` names it in the problems.
    static CharaLoadStatus validateCharacterText(const std::string& file, const std::string& xmlText);
    // Validates the contents and fills the fighter only when they are valid.
    static CharaLoadStatus loadCharacterText(const std::string& file, const std::string& xmlText,
                                             Fighter* fighter);
    // The numbers of `text` between `delimiter`s (the format's lists, "1,2,3").
    static std::vector<int> explode(std::string delimiter, std::string text);

  private:
    std::unique_ptr<tinyxml2::XMLDocument> document_;
    // Why the last readDataFromXml gave no root element.
    std::vector<CharaProblem> readProblems_;
};
