// litehtml's document container of our own: fonts, text, boxes, borders, list markers and pictures
// painted through the software canvas; style sheets and pictures read through eng::files().
#include "WebPage.h"

#include <litehtml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "WebCanvas.h"
#include "eng/Device.h"
#include "eng/Files.h"
#include "eng/Log.h"

namespace eng::web {
namespace {

// litehtml and Color4B both keep straight 8-bit channels, so the alpha is passed on unmultiplied
// and the canvas does the blending.
Color4B toColor(const litehtml::web_color& c) {
    return {c.red, c.green, c.blue, c.alpha};
}

bool hasScheme(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Characters after which a line may break with no space: CJK ideographs, kana, full-width forms
// and CJK punctuation.
bool breaksAnywhere(char32_t cp) {
    // The ranges overlap on purpose or by nature (3000 to 303F lies inside the first one), which
    // is harmless because a single match is enough. Half-width kana fall in FF00 to FFEF and so
    // count too.
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x3000 && cp <= 0x303F) ||
           (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Japanese line-breaking rules: no line starts with these...
bool noBreakBefore(char32_t cp) {
    static const std::u32string chars =
        U"、。，．・：；？！ー）］｝〕〉》」』】〙〗〟’”ゝゞ々ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ";
    return chars.find(cp) != std::u32string::npos;
}

// ...and none ends with these.
bool noBreakAfter(char32_t cp) {
    static const std::u32string chars = U"（［｛〔〈《「『【〘〖〝‘“";
    return chars.find(cp) != std::u32string::npos;
}

// Reads one UTF-8 character at i and moves i past it, always by at least one byte, so a loop over
// the text ends. The caller must make sure that i is inside the string.
char32_t decodeAt(const std::string& s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the number of continuation bytes. A stray continuation
    // byte matches none of the patterns and is taken as a single character.
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
    // A sequence cut off by the end of the string would read past it, so the lead byte alone is
    // returned and the scan goes on with the next byte.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return c;
    }
    // The mask keeps the payload bits of the lead byte: 1F, 0F or 07 for one, two or three further
    // bytes. For E3 81 82 this gives 3, then 3 << 6 | 1 = C1, then C1 << 6 | 2 = 3042, the kana
    // "あ".
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

}  // namespace

// Everything litehtml asks of its host, together with the state of one page. litehtml works in
// whole CSS units and the canvas in pixels; px() converts on the way to the canvas, and
// create_font and text_width divide by the scale on the way back. Mixing the two shows only when
// the scale is not 1.
struct Page::Impl final : public litehtml::document_container {
    std::string assetName;
    float scale = 1.0f;
    int clientWidth = 0, clientHeight = 0;
    // Filled by litehtml through set_caption while the document is built, so load must clear it
    // before parsing and not after.
    std::string title;
    std::string clicked;
    // Declared ahead of the fonts, pictures and handles, so implicit destruction would release it
    // after them. ~Page resets it by hand while the members its callbacks use are still alive.
    std::shared_ptr<litehtml::document> doc;
    FontSet fonts;
    mutable ImageStore images;

    // One font as litehtml asked for it. The Font belongs to the FontSet; the decoration is kept
    // here because it is not part of the key by which the set is asked for a font.
    struct FontHandle {
        Font* font;
        unsigned decoration;
        int ascentCss;
    };
    std::vector<FontHandle> handles;

    // Undoes the cast in Page::render, which passes the address of its Canvas as the drawing
    // context. It is valid only for the length of that draw call.
    Canvas& canvas(litehtml::uint_ptr hdc) const { return *reinterpret_cast<Canvas*>(hdc); }
    int px(int css) const { return static_cast<int>(std::lround(css * scale)); }
    // Rounds the edges instead of the size, so boxes that touch on the page also touch in pixels.
    // At scale 1.5, boxes covering 1 to 2 and 2 to 3 become 2 to 3 and 3 to 5; rounding the first
    // width by itself would give 2 pixels and overlap the second box.
    PixelRect px(const litehtml::position& p) const {
        const int x = px(p.x), y = px(p.y);
        return {x, y, px(p.x + p.width) - x, px(p.y + p.height) - y};
    }

    // An address from the page (relative to `base`, or to the page when `base` is empty) as an
    // asset name; addresses with a scheme and same-page fragments are returned as they stand.
    std::string resolve(const std::string& url, const char* base) const {
        if (url.empty() || url[0] == '#' || hasScheme(url)) return url;
        // Query and fragment are no part of an asset name: "a.html?x=1#top" is looked up as
        // "a.html".
        std::string path = url.substr(0, url.find_first_of("?#"));
        const std::string from = base != nullptr && base[0] != '\0' ? base : assetName;
        return Files::resolveRelative(from, path);
    }

    // --- fonts and text
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override {
        // The face is opened at its final pixel size, so glyphs are drawn at the page's scale and
        // not enlarged afterwards. Weights from 600 up use the bold face; the rest use the regular
        // one.
        Font* font =
            fonts.get(faceName != nullptr ? faceName : "", static_cast<int>(std::lround(size * scale)),
                      weight >= 600, italic == litehtml::fontStyleItalic);
        if (font == nullptr) return 0;
        const Font::Metrics& m = font->metrics();
        const auto css = [this](int pixels) { return static_cast<int>(std::lround(pixels / scale)); };
        if (fm != nullptr) {
            fm->ascent = css(m.ascent);
            fm->descent = css(m.descent);
            // Each metric is rounded separately, so the parts can exceed the whole. At scale 2, an
            // ascent and descent of 3 pixels each become 2 units while a height of 6 becomes 3;
            // the height is then raised to 4.
            fm->height = std::max(css(m.height), fm->ascent + fm->descent);
            fm->x_height = css(m.xHeight);
            // Decorated text needs its spaces drawn as well, or an underline would break between
            // words.
            fm->draw_spaces = decoration != litehtml::font_decoration_none;
        }
        handles.push_back({font, decoration, css(m.ascent)});
        // The size after the push is the new entry's index plus one, which keeps 0 free to mean
        // that no font was found. Entries must not be removed or reordered while a document holds
        // these numbers.
        return handles.size();
    }

    void delete_font(litehtml::uint_ptr) override {}  // fonts live as long as the page

    // Turns a handle back into its entry, or null for 0 and for numbers out of range. The pointer
    // lasts only until create_font next grows the vector.
    const FontHandle* handle(litehtml::uint_ptr h) const {
        return h == 0 || h > handles.size() ? nullptr : &handles[h - 1];
    }

    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override {
        const FontHandle* h = handle(hFont);
        if (h == nullptr || text == nullptr) return 0;
        // Rounded up so that the box litehtml reserves is not narrower than the painted text: 100
        // pixels at scale 1.5 are 66.7 units and are reported as 67.
        return static_cast<int>(std::ceil(h->font->textWidth(text) / scale));
    }

    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override {
        const FontHandle* h = handle(hFont);
        if (h == nullptr || text == nullptr) return;
        Font& font = *h->font;
        // Handles with different decorations may share one Font, so all three flags are set again
        // before each draw; otherwise the underline of a link could carry over to plain text.
        font.underline = (h->decoration & litehtml::font_decoration_underline) != 0;
        font.lineThrough = (h->decoration & litehtml::font_decoration_linethrough) != 0;
        font.overline = (h->decoration & litehtml::font_decoration_overline) != 0;
        Canvas& c = canvas(hdc);
        // pos is the top of the text box, while Font::draw wants the baseline. The ascent is added
        // in pixels as the font reports it, which avoids the rounding of the CSS metrics.
        font.draw(c.image(), c.clip(), px(pos.x), px(pos.y) + font.metrics().ascent, text, toColor(color));
    }

    // Assumes 96 units and 72 points to the inch and truncates: 12pt gives 16, 10pt gives 13.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }

    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                    const std::function<void(const litehtml::tchar_t*)>& on_space) override {
        // Words end at white space, and around CJK characters, between which a line may break
        // anywhere, except before closing punctuation and small kana and after opening brackets.
        const std::string s = text != nullptr ? text : "";
        std::string word;
        // Hands over the word collected so far. The empty check matters because several breaks can
        // follow each other, as with two spaces in a row.
        const auto flush = [&] {
            if (!word.empty()) on_word(word.c_str());
            word.clear();
        };
        bool previousCjk = false, holdNext = false;
        std::size_t i = 0;
        while (i < s.size()) {
            const std::size_t begin = i;
            const char32_t cp = decodeAt(s, i);
            if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f') {
                flush();
                // Each white space character is reported by itself and after the word before it,
                // so litehtml receives the pieces in text order and can decide about collapsing
                // them.
                on_space(s.substr(begin, i - begin).c_str());
                previousCjk = holdNext = false;
                continue;
            }
            const bool cjk = breaksAnywhere(cp);
            // A CJK character may start a new word unless it is one that must not begin a line;
            // any other character starts one only straight after a CJK character. "今日は。" is thus
            // split into "今", "日" and "は。", and "日本abc" into "日", "本" and "abc".
            const bool mayBreakHere = cjk ? !noBreakBefore(cp) : previousCjk;
            if (mayBreakHere && !holdNext) flush();
            word.append(s, begin, i - begin);
            previousCjk = cjk;
            // An opening bracket holds on to whatever follows, so "「あ" stays one word even though
            // "あ" by itself would allow a break.
            holdNext = cjk && noBreakAfter(cp);
        }
        flush();
    }

    // Works in place and byte by byte, so the text keeps its length. Only white space starts a new
    // word for capitalize: "big red-hot" becomes "Big Red-hot". The start of each call counts as a
    // word start.
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        bool wordStart = true;
        for (char& ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            if (tt == litehtml::text_transform_uppercase ||
                (tt == litehtml::text_transform_capitalize && wordStart)) {
                ch = static_cast<char>(std::toupper(c));
            } else if (tt == litehtml::text_transform_lowercase) {
                ch = static_cast<char>(std::tolower(c));
            }
            wordStart = std::isspace(c) != 0;
        }
    }

    // --- boxes
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
        Canvas& c = canvas(hdc);
        // A marker with a picture never falls through to the shapes below: if the picture cannot
        // be read, nothing is drawn.
        if (!marker.image.empty()) {
            if (const Image* img = images.get(resolve(marker.image, marker.baseurl)))
                c.drawImage(*img, px(marker.pos));
            return;
        }
        const Color4B color = toColor(marker.color);
        switch (marker.marker_type) {
            case litehtml::list_style_type_none:
                return;
            case litehtml::list_style_type_disc:
                c.fillEllipse(px(marker.pos), color, false);
                return;
            case litehtml::list_style_type_circle:
                c.fillEllipse(px(marker.pos), color, true);
                return;
            case litehtml::list_style_type_square:
                c.fillRect(px(marker.pos), color);
                return;
            // Numbered and lettered markers are set as text by litehtml itself.
            default:
                return;
        }
    }

    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        Canvas& c = canvas(hdc);
        // The root's background covers the whole image, not just the root element's box, so no
        // white edge remains where the content ends early.
        const PixelRect clipBox =
            bg.is_root ? PixelRect{0, 0, c.image().width, c.image().height} : px(bg.clip_box);
        // Keeps tiles that overhang the box from painting outside it. The matching popClip below
        // must be reached on each normal path, or later drawing stays clipped.
        c.pushClip(clipBox);
        c.fillRect(clipBox, toColor(bg.color));
        if (!bg.image.empty()) {
            if (const Image* img = images.get(resolve(bg.image, bg.baseurl.c_str()))) paintImage(c, *img, bg);
        }
        c.popClip();
    }

    void paintImage(Canvas& c, const Image& img, const litehtml::background_paint& bg) const {
        // Without a size from the style sheet, one picture pixel counts as one CSS unit, the same
        // rule as in get_image_size.
        const int w = bg.image_size.width > 0 ? bg.image_size.width : img.width;
        const int h = bg.image_size.height > 0 ? bg.image_size.height : img.height;
        // The loops below step by w and h, and the start positions divide by them, so zero would
        // divide by zero and never advance.
        if (w <= 0 || h <= 0) return;
        // litehtml gives the picture's position on the page, origin already applied.
        const int x0 = bg.position_x;
        const int y0 = bg.position_y;
        const bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                             bg.repeat == litehtml::background_repeat_repeat_x;
        const bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                             bg.repeat == litehtml::background_repeat_repeat_y;
        const litehtml::position& area = bg.clip_box;
        // Moves the first tile by whole widths to a place at or before the left edge of the area,
        // keeping the pattern in phase. With x0 = 50, area.x = 0 and w = 20 it starts at 50 - 3 *
        // 20 = -10; with x0 = 0 and area.x = 50 it skips ahead to 20. The surplus is cut off by
        // the clip.
        const int startX = repeatX ? x0 - ((x0 - area.x) / w + 1) * w : x0;
        const int startY = repeatY ? y0 - ((y0 - area.y) / h + 1) * h : y0;
        // Ending one unit past the start makes the loop run exactly once when the picture does not
        // repeat in this direction.
        const int endX = repeatX ? area.right() : x0 + 1;
        const int endY = repeatY ? area.bottom() : y0 + 1;
        for (int y = startY; y < endY; y += h) {
            for (int x = startX; x < endX; x += w) c.drawImage(img, px(litehtml::position(x, y, w, h)));
        }
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos,
                      bool) override {
        Canvas& c = canvas(hdc);
        const PixelRect r = px(pos);
        const auto visible = [](const litehtml::border& e) {
            return e.width > 0 && e.style != litehtml::border_style_none &&
                   e.style != litehtml::border_style_hidden;
        };
        // Each visible side is a plain filled strip inside the box, whatever its line style. The
        // left and right strips run the full height and are painted last, so they take the
        // corners.
        if (visible(b.top)) c.fillRect({r.x, r.y, r.w, px(b.top.width)}, toColor(b.top.color));
        if (visible(b.bottom)) {
            c.fillRect({r.x, r.bottom() - px(b.bottom.width), r.w, px(b.bottom.width)},
                       toColor(b.bottom.color));
        }
        if (visible(b.left)) c.fillRect({r.x, r.y, px(b.left.width), r.h}, toColor(b.left.color));
        if (visible(b.right)) {
            c.fillRect({r.right() - px(b.right.width), r.y, px(b.right.width), r.h}, toColor(b.right.color));
        }
    }

    // Clips arrive without the drawing context: they apply to the canvas being painted.
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool valid_x,
                  bool valid_y) override {
        // Clips set while nothing is being painted are dropped. del_clip tests the same pointer,
        // which keeps pushes and pops paired.
        if (drawing == nullptr) return;
        PixelRect r = px(pos);
        // An axis marked as not valid is left unrestricted by stretching the clip over the whole
        // image. pushClip still intersects it with the enclosing clip, so it cannot widen that
        // one.
        if (!valid_x) r.x = 0, r.w = drawing->image().width;
        if (!valid_y) r.y = 0, r.h = drawing->image().height;
        drawing->pushClip(r);
    }
    void del_clip() override {
        if (drawing != nullptr) drawing->popClip();
    }
    // Set only around the draw call in Page::render and null otherwise. It points to a local
    // Canvas there, so it must be cleared before that canvas goes away.
    Canvas* drawing = nullptr;

    // --- pictures
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
        // Only fills the store ahead of time; the result is looked up again by name when the size
        // is asked for or the picture is painted.
        if (src != nullptr) images.get(resolve(src, baseurl));
    }
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                        litehtml::size& sz) override {
        const Image* img = src != nullptr ? images.get(resolve(src, baseurl)) : nullptr;
        sz.width = img != nullptr ? img->width : 0;
        sz.height = img != nullptr ? img->height : 0;
    }

    // --- document
    void set_caption(const litehtml::tchar_t* caption) override { title = caption != nullptr ? caption : ""; }
    void set_base_url(const litehtml::tchar_t* base) override {
        if (base != nullptr && base[0] != '\0') {
            const std::string resolved = resolve(base, nullptr);
            if (!resolved.empty() && !hasScheme(resolved))
                assetName = resolved + (resolved.back() == '/' ? "" : "/");
        }
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    // litehtml calls this from within Page::click, which returns the stored value. An empty string
    // there means that no link was hit, hence the marker for a link whose address resolves to
    // nothing.
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) override {
        const std::string target = url != nullptr ? url : "";
        clicked = target.empty() ? "" : resolve(target, nullptr);
        if (!target.empty() && clicked.empty())
            clicked.assign(1, '?');  // a link that leaves the assets (assign: GCC 12 -O3)
    }
    void set_cursor(const litehtml::tchar_t*) override {}

    void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                    litehtml::tstring& baseurl) override {
        const std::string name = resolve(url, baseurl.c_str());
        // Sheets with a scheme are not fetched; they take the same path as a missing file and the
        // page goes on without them.
        const auto css =
            name.empty() || hasScheme(name) ? std::nullopt : files().readAll(name, FileKind::Page);
        if (!css) {
            log(LogLevel::Warning, "webview: style sheet %s not found", url.c_str());
            text.clear();
            return;
        }
        text = *css;
        // From here on, addresses inside the sheet, including nested imports, are relative to the
        // sheet and not to the page.
        baseurl = name;
    }

    void get_client_rect(litehtml::position& client) const override {
        client = litehtml::position(0, 0, clientWidth, clientHeight);
    }

    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        // Null tells litehtml to build its own element for the tag.
        return nullptr;
    }

    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = clientWidth;
        media.height = clientHeight;
        media.device_width = clientWidth;
        media.device_height = clientHeight;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        // Dots per inch as media queries see them: 96 at scale 1, 144 at scale 1.5.
        media.resolution = static_cast<int>(96 * scale);
    }

    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        const bool japanese = currentLanguage() == Language::Japanese;
        language = japanese ? "ja" : "en";
        culture = japanese ? "ja-JP" : "";
    }
};

namespace {

litehtml::context& sharedContext() {
    // Built on first use and shared by all pages, so the master style sheet is parsed just once.
    static litehtml::context* context = [] {
        auto* c = new litehtml::context();  // lives for the process: documents keep pointers to it
        c->load_master_stylesheet(masterStyleSheet());
        return c;
    }();
    return *context;
}

}  // namespace

Page::Page() : impl_(std::make_unique<Impl>()) {}
Page::~Page() {
    // The document calls back into the container while it is torn down.
    impl_->doc.reset();
}

void Page::load(const std::string& html, const std::string& assetName, float scale) {
    // The old document goes first, since it still holds font handles that the next line makes
    // invalid. The fonts and pictures themselves are kept for the next page.
    impl_->doc.reset();
    impl_->handles.clear();
    impl_->title.clear();
    // Name and scale must be in place before the document is created, because parsing already
    // calls back for fonts, style sheets and pictures.
    impl_->assetName = assetName;
    impl_->scale = scale > 0 ? scale : 1.0f;
    // Measured on the raw text before litehtml builds any element. A page that is too deep leaves
    // doc null, so isLoaded returns false and the size methods return 0.
    if (const int depth = nestingDepth(html); depth > kMaxNesting) {
        log(LogLevel::Warning, "webview: %s nests its elements %d deep (at most %d); not shown",
            assetName.c_str(), depth, kMaxNesting);
        return;
    }
    impl_->doc = litehtml::document::createFromUTF8(html.c_str(), impl_.get(), &sharedContext());
}

bool Page::isLoaded() const {
    return impl_->doc != nullptr;
}

int Page::layout(int width, int height) {
    // The size is stored even without a document, and at least 1 in each direction. It has to be
    // set before the calls below, which read it back through get_media_features and
    // get_client_rect.
    impl_->clientWidth = std::max(1, width);
    impl_->clientHeight = std::max(1, height);
    if (!impl_->doc) return 0;
    // Media queries are evaluated again for the new size first, so that render lays the page out
    // with the rules that now apply.
    impl_->doc->media_changed();
    impl_->doc->render(impl_->clientWidth);
    return impl_->doc->width();
}

// At least the client width, so a narrow page still fills its view. layout returns the bare
// document width instead, which may be smaller or, with wide content, larger.
int Page::width() const {
    return impl_->doc ? std::max(impl_->doc->width(), impl_->clientWidth) : 0;
}
int Page::height() const {
    return impl_->doc ? impl_->doc->height() : 0;
}

Image Page::render(int maxHeightPixels, int maxWidthPixels) const {
    if (!impl_->doc) return Image{};
    // The limits are in pixels and cut the image off at the right and bottom; they do not shrink
    // the page.
    const int w = std::min(maxWidthPixels, static_cast<int>(std::lround(width() * impl_->scale)));
    const int h = std::min(maxHeightPixels, static_cast<int>(std::lround(height() * impl_->scale)));
    try {
        Canvas canvas(std::max(0, w), std::max(0, h), Color4B{255, 255, 255, 255});
        if (w > 0 && h > 0) {
            const litehtml::position clip(0, 0, width(), height());
            impl_->drawing = &canvas;
            impl_->doc->draw(reinterpret_cast<litehtml::uint_ptr>(&canvas), 0, 0, &clip);
            impl_->drawing = nullptr;
        }
        return canvas.take();
    } catch (const std::bad_alloc&) {
        // The canvas was destroyed when the exception left the try block, so the pointer would
        // dangle and a later set_clip would write through it.
        impl_->drawing = nullptr;
        log(LogLevel::Error, "webview: no memory to paint %s at %d x %d pixels", impl_->assetName.c_str(), w,
            h);
        return Image{};
    }
}

std::string Page::click(int x, int y) {
    if (!impl_->doc) return "";
    // Cleared first so that a click beside any link does not return the target of an earlier one.
    impl_->clicked.clear();
    litehtml::position::vector redraw;
    // litehtml applies button events to the element under the mouse, so the move has to come
    // before the press and release. The leave at the end drops the hover state again. The redraw
    // boxes are not used.
    impl_->doc->on_mouse_over(x, y, x, y, redraw);
    impl_->doc->on_lbutton_down(x, y, x, y, redraw);
    impl_->doc->on_lbutton_up(x, y, x, y, redraw);
    impl_->doc->on_mouse_leave(redraw);
    return impl_->clicked;
}

const std::string& Page::title() const {
    return impl_->title;
}

namespace {

// Elements that never hold children, or whose end tag may be left out (the parser closes them when
// a sibling starts), so they add nothing to the depth a page can reach.
bool isUncountedElement(const std::string& name) {
    // Names must be given in lower case, as nestingDepth builds them. "!doctype" can appear here
    // because the scan accepts '!' as part of a name.
    static const char* const kNames[] = {"area",  "base", "br",    "col",   "embed",  "hr",       "img",
                                         "input", "link", "meta",  "param", "source", "track",    "wbr",
                                         "p",     "li",   "dt",    "dd",    "option", "optgroup", "tr",
                                         "td",    "th",   "thead", "tbody", "tfoot",  "colgroup", "caption",
                                         "rb",    "rt",   "rp",    "html",  "head",   "body",     "!doctype"};
    for (const char* n : kNames) {
        if (name == n) return true;
    }
    return false;
}

}  // namespace

// Counts open elements in one pass without building a tree. "<div><p><b>x</b></p></div>" gives 2:
// div makes 1, p is not counted, b makes 2. Broken markup that ends inside a tag or comment yields
// the depth reached so far.
int nestingDepth(const std::string& html) {
    int depth = 0, deepest = 0;
    std::size_t i = 0;
    while ((i = html.find('<', i)) != std::string::npos) {
        // Tags inside a comment open nothing, so the scan jumps past its end.
        if (html.compare(i, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", i + 4);
            if (end == std::string::npos) break;
            i = end + 3;
            continue;
        }
        const bool closing = i + 1 < html.size() && html[i + 1] == '/';
        std::size_t j = i + (closing ? 2 : 1);
        std::string name;
        while (j < html.size() && (std::isalnum(static_cast<unsigned char>(html[j])) || html[j] == '!' ||
                                   html[j] == '-' || html[j] == ':')) {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[j])));
            ++j;
        }
        if (name.empty()) {  // a '<' in text ("a < b") starts no tag
            ++i;
            continue;
        }
        const std::size_t close = html.find('>', j);
        if (close == std::string::npos) break;
        i = close + 1;
        // Tested before the open or close decision, so start and end tags of these elements are
        // both ignored and the count stays balanced.
        if (isUncountedElement(name)) continue;
        if (closing) {
            // A surplus end tag must not take the count below zero, or the elements after it would
            // be measured too shallow.
            depth = std::max(0, depth - 1);
            continue;
        }
        deepest = std::max(deepest, ++depth);
        if (name == "script" || name == "style" || name == "textarea" || name == "title") {
            // Raw text up to the element's end tag.
            const std::size_t end = html.find("</" + name, i);
            if (end == std::string::npos) break;
            // Stops at the end tag, not after it, so the next round lowers the depth again.
            // Without the jump, a "<div>" in a script's string would count as an element.
            i = end;
        }
    }
    return deepest;
}

// The default look of HTML elements, needed because an element without a display rule is inline in
// CSS. Heading margins are in em of the heading's own font: h1 in a 16px body is 32px high with
// margins of 0.67 * 32 = 21.44px. "ul ul" outranks "ul" by specificity, so nested lists lose the
// outer margins. The pointer refers to a literal and stays valid.
const char* masterStyleSheet() {
    return R"CSS(
html { display: block; color: #000000; }
head, style, script, link, meta, title, base, template { display: none; }
body { display: block; margin: 8px; font-family: sans-serif; font-size: 16px; line-height: normal; }
div, p, address, blockquote, center, dd, dl, dt, fieldset, form, figure, figcaption, section, article,
aside, header, footer, nav, main, pre, hr, h1, h2, h3, h4, h5, h6, ul, ol, menu { display: block; }
p, dl, blockquote, figure, pre { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
center { text-align: center; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { font-size: 1em; margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
ul, ol, menu { margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul, menu { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
ul ul ul { list-style-type: square; }
li { display: list-item; }
dd { margin-left: 40px; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
sub { vertical-align: sub; font-size: 0.83em; }
sup { vertical-align: super; font-size: 0.83em; }
code, kbd, samp, tt, pre { font-family: monospace; }
pre { white-space: pre; }
a, span, b, strong, i, em, u, s, small, big, sub, sup, code, kbd, samp, tt, font, label, abbr, cite, q,
var, dfn, ins, del, mark { display: inline; }
a[href] { color: #0645ad; text-decoration: underline; cursor: pointer; }
mark { background-color: #ffff00; }
img { display: inline-block; }
br { display: block; }
hr { border-top: 1px solid #a0a0a0; border-bottom: 1px solid #e0e0e0; margin-top: 0.5em; margin-bottom: 0.5em; height: 0; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
)CSS";
}

}  // namespace eng::web
