// Which sprite-sheet files a fighter's pictures come from: in a mirror match (both fighters the same
// character) the opponent wears its costume's alternate colours, drawn by the asset generator
// beside every sheet under the sheet's name with "_alt" before the extension. And the list of a
// fight's pictures, for decoding them before the fight scene is built.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "eng/CellSheet.h"

struct Fighter;
namespace eng {
class Sprite;
class Texture;
}  // namespace eng

// The character files address a sheet's pictures as cells of this size, four to a row.
constexpr int kSheetCellSize = 256;
constexpr int kSheetsPerFighter = 11;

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
// The sheets of that list alone (the fight holds them packed), and the banners alone (textures).
std::vector<std::string> fightSheets(int playerChara, int enemyChara);
std::vector<std::string> fightBanners(int playerChara, int enemyChara);

// Has the engine decode those pictures on its worker while the player waits for the fight (the
// select scene's confirmation and VS screen, the result board before the next stage). The fight
// scene loads them as before; a picture the worker has not finished is waited for or decoded there.
void decodeFightPicturesAhead(int playerChara, int enemyChara);

// One fighter's pictures in a fight: its sheets held packed (a fraction of their size as textures)
// and one cell-sized texture that shows the picture of the moment, the same pixels the sheet's cell
// has. A sheet that cannot be loaded shows the texture cache's placeholder instead.
class FighterPictures {
  public:
    // Loads the fighter's sheets through the texture cache (the alternate colours for the opponent
    // of a mirror match) and makes the canvas.
    void load(const Fighter& fighter, bool isOpponent, bool mirrorMatch);
    // True when the fighter has the sheet (packed, or its placeholder).
    bool hasSheet(int sheet) const;
    // Shows the sheet's cell on the sprite (its texture rectangle stays one cell); false when the
    // fighter has no such sheet.
    bool show(eng::Sprite& sprite, int sheet, int cell);
    // The names of the sheets loaded, in sheet order.
    std::vector<std::string> names() const;

    std::shared_ptr<const eng::CellSheet> sheets[kSheetsPerFighter];
    std::shared_ptr<eng::Texture> placeholders[kSheetsPerFighter];
    std::unique_ptr<eng::CellCanvas> canvas;
};
