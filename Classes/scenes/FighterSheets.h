// Which sprite-sheet files a fighter's pictures come from: in a mirror match (both fighters the same
// character) the opponent wears its costume's alternate colours, drawn by the asset generator
// beside every sheet under the sheet's name with "_alt" before the extension.
#pragma once

#include <string>

// "fighters/karate01_1.png" -> "fighters/karate01_1_alt.png"; a name without an extension gets
// "_alt" at its end.
std::string alternateColourSheet(const std::string& sheetFile);

// The file to load for a fighter's sheet: the alternate colours for the opponent of a mirror match,
// the sheet itself otherwise.
std::string sheetFileToLoad(const std::string& sheetFile, bool isOpponent, bool mirrorMatch);
