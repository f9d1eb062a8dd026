// Sprite-sheet file names of the fighters, with the mirror match's alternate colours, and the
// pictures of a coming fight decoded ahead.
#include "FighterSheets.h"

#include "Fighter.h"
#include "GameManager.h"
#include "Roster.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Sprite.h"

std::string alternateColourSheet(const std::string& sheetFile) {
    const std::size_t slash = sheetFile.find_last_of('/');
    const std::size_t dot = sheetFile.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return sheetFile + "_alt";
    return sheetFile.substr(0, dot) + "_alt" + sheetFile.substr(dot);
}

std::string sheetFileToLoad(const std::string& sheetFile, bool isOpponent, bool mirrorMatch) {
    return isOpponent && mirrorMatch ? alternateColourSheet(sheetFile) : sheetFile;
}

namespace {

// The character's data as the fight scene will read it, without its log lines: false when the file
// cannot be read or is refused.
bool readFighter(int chara, Fighter& out) {
    const char* file = characterFileFor(chara);
    const std::optional<std::string> text = eng::files().readAll(file);
    return text && GameManager::loadCharacterText(file, *text, &out).ok;
}

}  // namespace

std::vector<std::string> fightPictures(int playerChara, int enemyChara) {
    Fighter fighters[2];
    const bool read[2] = {readFighter(playerChara, fighters[0]), readFighter(enemyChara, fighters[1])};
    const bool mirrorMatch = read[0] && read[1] && fighters[0].number == fighters[1].number;
    std::vector<std::string> pictures;
    for (int f = 0; f < 2; ++f) {
        if (!read[f]) continue;
        for (const std::string& sheet : fighters[f].imageFile)
            if (sheet != "none") pictures.push_back(sheetFileToLoad(sheet, f == 1, mirrorMatch));
    }
    for (int f = 0; f < 2; ++f)
        if (read[f]) pictures.push_back(fighters[f].imageDownEffect);
    return pictures;
}

void decodeFightPicturesAhead(int playerChara, int enemyChara) {
    if (!eng::TextureCache::decodeAheadEnabled()) return;
    eng::Director::getInstance().getTextureCache().decodeAhead(fightPictures(playerChara, enemyChara));
}
