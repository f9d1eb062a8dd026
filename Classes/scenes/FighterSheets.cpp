// Sprite-sheet file names of the fighters, with the mirror match's alternate colours, and the
// pictures of a coming fight decoded ahead.
#include "FighterSheets.h"

#include "Fighter.h"
#include "GameManager.h"
#include "Roster.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Sprite.h"

// The suffix goes before the extension, so "a/b.png" becomes "a/b_alt.png". A dot before the last
// slash belongs to a folder: "v1.2/b" has no extension and becomes "v1.2/b_alt".
std::string alternateColourSheet(const std::string& sheetFile) {
    const std::size_t slash = sheetFile.find_last_of('/');
    const std::size_t dot = sheetFile.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return sheetFile + "_alt";
    return sheetFile.substr(0, dot) + "_alt" + sheetFile.substr(dot);
}

std::string sheetFileToLoad(const std::string& sheetFile, bool isOpponent, bool mirrorMatch) {
    // Only the opponent changes colours, so in a mirror match the player's sheets keep their plain
    // names.
    return isOpponent && mirrorMatch ? alternateColourSheet(sheetFile) : sheetFile;
}

namespace {

// The character's data as the fight scene will read it, without its log lines: false when the file
// cannot be read or is refused.
bool readFighter(int chara, Fighter& out) {
    const char* file = characterFileFor(chara);
    const std::optional<std::string> text = eng::files().readAll(file, eng::FileKind::Character);
    // The text is parsed only if the read succeeded; after false, the caller must not use what is
    // in out.
    return text && GameManager::loadCharacterText(file, *text, &out).ok;
}

// The fight's sheets and banners, in the order the fight scene loads them.
void listFightPictures(int playerChara, int enemyChara, std::vector<std::string>* sheets,
                       std::vector<std::string>* banners) {
    Fighter fighters[2];
    const bool read[2] = {readFighter(playerChara, fighters[0]), readFighter(enemyChara, fighters[1])};
    // The mirror match is decided by the numbers in the loaded data, not by the two arguments, and
    // only if both files were read, since a refused fighter's number means nothing.
    const bool mirrorMatch = read[0] && read[1] && fighters[0].number == fighters[1].number;
    for (int f = 0; f < 2; ++f) {
        if (!read[f]) continue;
        // "none" marks a slot without a picture. A null list is one the caller does not want.
        for (const std::string& sheet : fighters[f].imageFile)
            if (sheet != "none" && sheets) sheets->push_back(sheetFileToLoad(sheet, f == 1, mirrorMatch));
    }
    // Banners have no alternate colours, so a mirror match lists the same name twice.
    for (int f = 0; f < 2; ++f)
        if (read[f] && banners) banners->push_back(fighters[f].imageDownEffect);
}

}  // namespace

std::vector<std::string> fightSheets(int playerChara, int enemyChara) {
    std::vector<std::string> sheets;
    listFightPictures(playerChara, enemyChara, &sheets, nullptr);
    return sheets;
}

std::vector<std::string> fightBanners(int playerChara, int enemyChara) {
    std::vector<std::string> banners;
    listFightPictures(playerChara, enemyChara, nullptr, &banners);
    return banners;
}

std::vector<std::string> fightPictures(int playerChara, int enemyChara) {
    std::vector<std::string> pictures, banners;
    listFightPictures(playerChara, enemyChara, &pictures, &banners);
    pictures.insert(pictures.end(), banners.begin(), banners.end());
    return pictures;
}

void decodeFightPicturesAhead(int playerChara, int enemyChara) {
    // Tested first, so that no character file is read when decoding ahead is off.
    if (!eng::TextureCache::decodeAheadEnabled()) return;
    std::vector<std::string> sheets, banners;
    listFightPictures(playerChara, enemyChara, &sheets, &banners);
    auto& cache = eng::Director::getInstance().getTextureCache();
    // The cell size must match the one load() asks for.
    cache.decodeCellSheetsAhead(sheets, kSheetCellSize, kSheetCellSize);
    cache.decodeAhead(banners);
}

// Fills each slot with a sheet, with a placeholder if the sheet could not be had, or with neither
// for "none". Clearing the slot first keeps an earlier fighter's picture from staying behind.
void FighterPictures::load(const Fighter& fighter, bool isOpponent, bool mirrorMatch) {
    auto& cache = eng::Director::getInstance().getTextureCache();
    for (int i = 0; i < kSheetsPerFighter; ++i) {
        sheets[i] = nullptr;
        placeholders[i] = nullptr;
        if (fighter.imageFile[i] == "none") continue;
        const std::string file = sheetFileToLoad(fighter.imageFile[i], isOpponent, mirrorMatch);
        sheets[i] = cache.addCellSheet(file, kSheetCellSize, kSheetCellSize);
        // The cache logs the missing picture and gives its placeholder, as for any picture.
        if (!sheets[i]) placeholders[i] = cache.addImage(file);
    }
    // A new canvas has no memory of the last sheet and cell drawn, which show() compares against.
    canvas = std::make_unique<eng::CellCanvas>(kSheetCellSize, kSheetCellSize);
}

bool FighterPictures::hasSheet(int sheet) const {
    // The range is tested before the arrays are indexed, so any number may be passed.
    return sheet >= 0 && sheet < kSheetsPerFighter && (sheets[sheet] || placeholders[sheet]);
}

bool FighterPictures::show(eng::Sprite& sprite, int sheet, int cell) {
    if (!hasSheet(sheet)) return false;
    if (!sheets[sheet]) {
        sprite.setTexture(placeholders[sheet]);
    } else {
        // The canvas is redrawn only when the sheet or cell differs from what it holds, so
        // repeating a pose costs no drawing.
        if (canvas->sheet() != sheets[sheet].get() || canvas->cell() != cell)
            canvas->show(sheets[sheet].get(), cell);
        // Set even without a redraw, because the sprite may still carry a placeholder from an
        // earlier call.
        sprite.setTexture(canvas->texture());
    }
    // A placeholder is cut to one cell as well, whichever cell was asked for.
    sprite.setTextureRect({0, 0, kSheetCellSize, kSheetCellSize});
    return true;
}

std::vector<std::string> FighterPictures::names() const {
    std::vector<std::string> out;
    // After load() a slot holds at most one of the two, so it gives one name or none.
    for (int i = 0; i < kSheetsPerFighter; ++i) {
        if (sheets[i]) out.push_back(sheets[i]->name());
        if (placeholders[i]) out.push_back(placeholders[i]->name());
    }
    return out;
}
