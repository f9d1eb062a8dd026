// The cage drawn around the ring holds every place the rules let a fighter stand: for every
// character, at both ends of the ring, the lowest rows of each of its pictures (its feet, or its
// body when it lies down) stand on the drawn floor, inside the cage's front posts, in the pictures
// the fight scene hangs on the ring.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FightControls.h"
#include "FighterSheets.h"
#include "Roster.h"
#include "SceneTestSupport.h"
#include "eng/CellSheet.h"
#include "eng/Platform.h"
#include "eng/Sprite.h"

namespace {

// The fighters breathe: their pictures grow to this scale and back.
constexpr float kLargestBreath = 1.02f;
// The rows at the bottom of a picture that count as what it stands on.
constexpr int kStandingRows = 12;

// The cage as the player sees it, in the ring's own coordinates (x from the ring picture's left
// edge, y up from its bottom): the ring picture and its two wings, read back as pixels.
class DrawnCage {
  public:
    explicit DrawnCage(SceneFighting& s) {
        add(*s.ringSprite, "octagon.png", 0.0f);
        addChild(*s.ringSprite, SceneFighting::kTagRingWingLeft, "octagon_left.png");
        addChild(*s.ringSprite, SceneFighting::kTagRingWingRight, "octagon_right.png");
    }

    // The picture's pixel at a ring point; fully transparent outside every picture.
    eng::Color4B at(float x, float y) const {
        for (const Part& p : parts_) {
            const int px = static_cast<int>(std::floor(x - p.left));
            const int py = p.image.height - 1 - static_cast<int>(std::floor(y));
            if (px >= 0 && px < p.image.width && py >= 0 && py < p.image.height) return p.image.at(px, py);
        }
        return {0, 0, 0, 0};
    }
    // Opaque and lit: the canvas (light grey) rather than the dark crowd, fence or posts.
    bool floorAt(float x, float y) const {
        const eng::Color4B c = at(x, y);
        return c.a == 255 && c.r > 110 && c.g > 110 && c.b > 100;
    }
    // The posts wear red pads: the outermost runs of columns with a pad's red anywhere in the
    // upper part of the picture are the front posts' pads, a little wider than the posts.
    // {the column after the left pad, the column before the right pad}: the posts' inner sides.
    std::pair<float, float> frontPostsInnerEdges(float from, float to) const {
        std::vector<bool> red;
        for (float x = from; x < to; x += 1.0f) {
            bool found = false;
            for (float y = 250.0f; y < 600.0f && !found; y += 1.0f) {
                const eng::Color4B c = at(x, y);
                found = c.a == 255 && c.r > 140 && c.g < 50 && c.b < 50;
            }
            red.push_back(found);
        }
        const auto first = std::find(red.begin(), red.end(), true);
        const auto afterLeftPad = std::find(first, red.end(), false);
        const auto last = std::find(red.rbegin(), red.rend(), true);
        const auto beforeRightPad = std::find(last, red.rend(), false);
        return {from + static_cast<float>(afterLeftPad - red.begin()),
                from + static_cast<float>(red.rend() - beforeRightPad) - 1.0f};
    }
    float left() const {
        float l = 0;
        for (const Part& p : parts_) l = std::min(l, p.left);
        return l;
    }
    float right() const {
        float r = 0;
        for (const Part& p : parts_) r = std::max(r, p.left + static_cast<float>(p.image.width));
        return r;
    }

  private:
    struct Part {
        float left = 0;
        eng::Image image;
    };
    void addChild(eng::Sprite& ring, int tag, const std::string& file) {
        const eng::Node* wing = ring.getChildByTag(tag);
        ASSERT_NE(wing, nullptr) << file << " is not hung on the ring";
        const float left = wing->getPositionX() - wing->getAnchorPoint().x * wing->getContentSize().width;
        add(ring, file, left);
    }
    void add(eng::Sprite&, const std::string& file, float left) {
        Part p;
        p.left = left;
        std::string error;
        ASSERT_TRUE(eng::platformServices().decodeImage(eng::files().fullPathFor(file), p.image, error))
            << file << ": " << error;
        parts_.push_back(std::move(p));
    }
    std::vector<Part> parts_;
};

// What a fighter's pictures stand on, widest over all its cells: x from the picture's centre
// (positive toward the picture's right) and the lowest row's height above the picture's bottom.
struct Stance {
    float leftmost = 0;
    float rightmost = 0;
    int lowestRow = 256;  // rows from the cell's top
};

Stance widestStance(const FighterPictures& pictures) {
    Stance s;
    for (const std::string& name : pictures.names()) {
        const auto sheet = eng::Director::getInstance().getTextureCache().getCellSheet(name);
        if (!sheet) continue;
        for (int i = 0; i < sheet->cellCount(); ++i) {
            const eng::CellSheet::Cell* cell = sheet->cell(i);
            if (!cell || cell->spans.empty()) continue;
            const int bottom = static_cast<int>(cell->spans.size());
            for (int row = std::max(0, bottom - kStandingRows); row < bottom; ++row) {
                const auto& span = cell->spans[static_cast<std::size_t>(row)];
                if (span.count == 0) continue;
                const float first =
                    static_cast<float>(cell->bounds.x + span.start) - sheet->cellWidth() / 2.0f;
                const float last = first + span.count;
                s.leftmost = std::min(s.leftmost, first);
                s.rightmost = std::max(s.rightmost, last);
            }
            s.lowestRow = std::min(s.lowestRow, sheet->cellHeight() - (cell->bounds.y + cell->bounds.h));
        }
    }
    return s;
}

// Pushes the fighter away from its opponent, one unit a step, until the rules stop it.
void pushToTheEnd(Fighter& f, Fighter& opponent) {
    for (int i = 0; i < 4000; ++i) {
        const float before = f.posX;
        f.moveSpeed = 0;
        f.knockBack = 1.0f;
        f.movePosition(&opponent);
        if (f.posX == before) break;
    }
}

class RingCage : public FightSceneTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        FightSceneTest::SetUp();
        eng::files().clearSearchPaths();
        eng::files().addSearchPath(ZARVOK_TEST_RESOURCES);
    }
};

}  // namespace

TEST_P(RingCage, FightersAtBothLimitsStandOnTheFloorInsideTheFrontPosts) {
    const int chara = GetParam();
    const int other = roster::kCount + 1 - chara;  // every character stands once on each side
    if (!eng::files().exists(characterFileFor(chara))) GTEST_SKIP() << "no generated character files";
    SceneFighting* s = start(2, chara, other);
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->loadFailed) << s->loadError;
    const DrawnCage cage(*s);
    if (HasFatalFailure()) return;

    pushToTheEnd(*s->match.player, *s->match.opponent);
    pushToTheEnd(*s->match.opponent, *s->match.player);
    const auto [leftPost, rightPost] = cage.frontPostsInnerEdges(cage.left(), cage.right());
    ASSERT_LT(leftPost, rightPost) << "no front posts found in the drawn cage";

    for (int side = 0; side < 2; ++side) {
        const Fighter& f = side == 0 ? *s->match.player : *s->match.opponent;
        const Stance stance = widestStance(s->fighterPictures[side]);
        // The opponent's pictures are mirrored; a breath widens them about the centre.
        const float a = side == 0 ? stance.leftmost : -stance.rightmost;
        const float b = side == 0 ? stance.rightmost : -stance.leftmost;
        const float feetLeft = f.posX + a * kLargestBreath;
        const float feetRight = f.posX + b * kLargestBreath;
        SCOPED_TRACE(f.name + (side == 0 ? " (player, left end)" : " (opponent, right end)") + " at posX " +
                     std::to_string(f.posX));
        EXPECT_GT(feetLeft, leftPost) << "stands on or beyond the left front post";
        EXPECT_LT(feetRight, rightPost) << "stands on or beyond the right front post";
        // The sprite is centred on (posX, posY); the middle of its lowest drawn row, breathing out
        // and in.
        for (const float breath : {1.0f, kLargestBreath}) {
            const float feetY = f.posY + (static_cast<float>(stance.lowestRow) + 0.5f - 128.0f) * breath;
            for (float x = std::floor(feetLeft); x <= feetRight; x += 1.0f)
                ASSERT_TRUE(cage.floorAt(x, feetY))
                    << "no floor under the fighter at x " << x << ", y " << feetY;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCharacter, RingCage, ::testing::Range(1, roster::kCount + 1),
                         [](const auto& info) { return std::string(roster::character(info.param).name); });
