// Which sprite-sheet files a fighter's pictures come from: in a mirror match (both fighters the same
// character) the opponent wears its costume's alternate colours, drawn by the asset generator
// beside every sheet under the sheet's name with "_alt" before the extension. And the list of a
// fight's pictures, for decoding them before the fight scene is built.
#pragma once

#include <string>
#include <vector>

// "fighters/karate01_1.png" -> "fighters/karate01_1_alt.png"; a name without an extension gets
// "_alt" at its end.
std::string alternateColourSheet(const std::string& sheetFile);

// The file to load for a fighter's sheet: the alternate colours for the opponent of a mirror match,
// the sheet itself otherwise.
std::string sheetFileToLoad(const std::string& sheetFile, bool isOpponent, bool mirrorMatch);

// Every picture the fight scene loads for these two characters, in the order it loads them: the
// player's sheets, the opponent's (in the alternate colours in a mirror match), then both
// knock-out banners. A character whose file cannot be read or used adds nothing: the fight scene
// reports that file itself.
std::vector<std::string> fightPictures(int playerChara, int enemyChara);

// Has the engine decode those pictures on its worker while the player waits for the fight (the
// select scene's confirmation and VS screen, the result board before the next stage). The fight
// scene loads them as before; a picture the worker has not finished is waited for or decoded there.
void decodeFightPicturesAhead(int playerChara, int enemyChara);
