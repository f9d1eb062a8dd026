// Pictures on the screen: textures and their cache, sprites (a rectangle of a texture, or an
// untextured rectangle of one colour) and nine-slice frames.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Node.h"

namespace eng {

struct Image;
class CellSheet;

// A picture uploaded to the renderer. Created by the renderer (Renderer.h) or the texture cache.
class Texture {
  public:
    virtual ~Texture() = default;
    virtual int width() const = 0;   // pixels
    virtual int height() const = 0;  // pixels
    // The asset name it was loaded from ("" for generated textures).
    const std::string& name() const { return name_; }
    // True for the checkerboard that stands in for a missing picture.
    bool isPlaceholder() const { return placeholder_; }
    void setName(std::string n) { name_ = std::move(n); }
    void setPlaceholder(bool p) { placeholder_ = p; }

  private:
    std::string name_;
    bool placeholder_ = false;
};

class TextureCache {
  public:
    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Loads (once) and returns the picture; a missing or broken picture gives a visible placeholder
    // texture of 64 x 64 pixels and one log line naming it (again only after more than
    // kMaxKeptPlaceholders other missing names came and went). Never null. A picture given to
    // decodeAhead is taken from the worker (waiting for it if it is being decoded right now), so
    // the texture is the same whether the worker had finished or not.
    std::shared_ptr<Texture> addImage(const std::string& assetName);
    // The cached texture or nullptr.
    std::shared_ptr<Texture> get(const std::string& assetName) const;
    // Loads (once) a sheet addressed as a grid of cellWidth x cellHeight cells and keeps it packed
    // (CellSheet.h): no texture of the whole sheet is made. nullptr when the file is missing or
    // cannot be decoded; the caller then shows addImage's placeholder, which logs it. A sheet given
    // to decodeCellSheetsAhead is taken from the worker, packed there.
    std::shared_ptr<const CellSheet> addCellSheet(const std::string& assetName, int cellWidth,
                                                  int cellHeight);
    // The cached packed sheet or nullptr.
    std::shared_ptr<const CellSheet> getCellSheet(const std::string& assetName) const;
    // Pixel bytes of every picture held: textures (4 bytes a pixel) and packed sheets.
    std::size_t heldBytes() const;
    // Also stops the worker and forgets what it decoded.
    void removeAll();
    // Drops the textures and packed sheets that nothing but the cache holds, and the pictures decoded
    // ahead that no scene took. The director calls it after each scene change, so pictures of scenes that are
    // gone do not pile up over a long session.
    void removeUnused();
    std::size_t size() const { return textures_.size(); }
    // Placeholders of missing pictures kept while nothing else holds them.
    static constexpr std::size_t kMaxKeptPlaceholders = 64;

    // Decodes these pictures on a worker thread, in this order, while the player waits for the
    // scene that shows them (a confirmation, a VS screen, a result board). Only the decoding runs
    // there (the platform's decoder, for distinct files); textures are made on the calling thread
    // by uploadDecoded and addImage. Names already cached or already queued are skipped, and so is
    // everything while decoding ahead is switched off.
    void decodeAhead(const std::vector<std::string>& assetNames);
    // The same for sheets addCellSheet will ask for: the worker also packs each one and keeps only
    // the packed cells, so a coming fight's sheets take their packed size while the last one's
    // are still shown.
    void decodeCellSheetsAhead(const std::vector<std::string>& assetNames, int cellWidth, int cellHeight);
    // Makes textures of at most `count` pictures the worker has finished, in the order they were
    // asked for. The director calls it once a tick, so uploads spread over the waiting frames.
    void uploadDecoded(std::size_t count);
    // Pictures asked for by decodeAhead that are not textures yet.
    std::size_t decodingAhead() const;
    // On by default; benchmarks switch it off to measure the same scenes without it.
    static void setDecodeAheadEnabled(bool enabled);
    static bool decodeAheadEnabled();

  private:
    struct Ahead;
    std::shared_ptr<Texture> cacheUploaded(const std::string& assetName, const Image& image);
    void queueAhead(const std::vector<std::string>& assetNames, int cellWidth, int cellHeight);
    void dropUnusedPlaceholders();

    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, std::shared_ptr<const CellSheet>> cellSheets_;
    std::unique_ptr<Ahead> ahead_;
    // Placeholders in textures_ (one per missing name, to log each name once); bounded, so that
    // a stream of ever new missing names cannot fill the memory between scene changes.
    std::size_t placeholders_ = 0;
};

class Sprite : public Node {
  public:
    Sprite();
    // An untextured sprite: draws its texture rectangle's size in its colour (white by default).
    static std::shared_ptr<Sprite> create();
    // The whole picture (through the texture cache).
    static std::shared_ptr<Sprite> create(const std::string& assetName);
    static std::shared_ptr<Sprite> createWithTexture(std::shared_ptr<Texture> texture);
    static std::shared_ptr<Sprite> createWithTexture(std::shared_ptr<Texture> texture,
                                                     const Rect& rectPixels);

    // Keeps the texture rectangle when one was set, else takes the whole picture.
    void setTexture(std::shared_ptr<Texture> texture);
    Texture* getTexture() const { return texture_.get(); }
    const std::shared_ptr<Texture>& getTextureShared() const { return texture_; }
    // Rectangle of the picture to show, in pixels (origin top left). Also sets the content size to
    // the rectangle's size. For an untextured sprite only the size matters.
    void setTextureRect(const Rect& rectPixels);
    const Rect& getTextureRect() const { return textureRect_; }
    // Mirrors the picture horizontally (the bounding box does not change).
    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    void setBlendFunc(const BlendFunc& b) { blend_ = b; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    void draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) override;

  private:
    std::shared_ptr<Texture> texture_;
    Rect textureRect_;
    bool rectSet_ = false;
    bool flippedX_ = false;
    BlendFunc blend_ = kBlendAlpha;
};

// A frame cut from `sourceRect` of a picture whose centre `centreRect` stretches (both in pixels of
// the picture; centreRect is relative to the picture, not to sourceRect). The corners keep their size;
// edges stretch along one axis; the centre along both. setContentSize() sets the drawn size.
class NineSlice : public Node {
  public:
    NineSlice(std::shared_ptr<Texture> texture, const Rect& sourceRect, const Rect& centreRect);
    static std::shared_ptr<NineSlice> create(const std::string& assetName, const Rect& sourceRect,
                                             const Rect& centreRect);
    // The whole picture as source; the centre is the picture less `border` pixels on each side.
    static std::shared_ptr<NineSlice> createWhole(const std::string& assetName, float border);

    void draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) override;

  private:
    std::shared_ptr<Texture> texture_;
    Rect source_;
    Rect centre_;
};

}  // namespace eng
