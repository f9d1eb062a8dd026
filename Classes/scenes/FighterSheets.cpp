// Sprite-sheet file names of the fighters, with the mirror match's alternate colours.
#include "FighterSheets.h"

std::string alternateColourSheet(const std::string& sheetFile) {
    const std::size_t slash = sheetFile.find_last_of('/');
    const std::size_t dot = sheetFile.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return sheetFile + "_alt";
    return sheetFile.substr(0, dot) + "_alt" + sheetFile.substr(dot);
}

std::string sheetFileToLoad(const std::string& sheetFile, bool isOpponent, bool mirrorMatch) {
    return isOpponent && mirrorMatch ? alternateColourSheet(sheetFile) : sheetFile;
}
