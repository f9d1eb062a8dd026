// One HTML page laid out by litehtml and painted by our own document container into an
// eng::Image. Independent of the scene graph, so the web view node stays small and pages can be
// checked on their own. Page units are CSS pixels; painting multiplies them by a scale.
#pragma once

#include <memory>
#include <string>

#include "eng/Renderer.h"

namespace eng::web {

class Page {
  public:
    Page();
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Parses the page. A page whose elements nest deeper than kMaxNesting is refused before it is
    // handed to litehtml (whose recursion such a page would exhaust): isLoaded() is then false.
    // `assetName` is where it came from ("tutorial/e_index.html"): relative
    // links, pictures and style sheets resolve against its folder through eng::files(). `scale`
    // is the number of image pixels per CSS pixel that render() will paint at; the fonts are
    // opened at that size, so a new scale needs a new load.
    void load(const std::string& html, const std::string& assetName, float scale);
    bool isLoaded() const;

    // Lays the page out for a view `width` CSS pixels wide and `height` high. Returns the page
    // width, which exceeds `width` when the content cannot be narrowed (a wide picture).
    int layout(int width, int height);
    int width() const;
    int height() const;

    // Paints the laid-out page at the load's scale, white where the page paints nothing; only the
    // first `maxHeightPixels` rows and `maxWidthPixels` columns. An empty picture when the page
    // cannot be painted (no document, or no memory for the picture).
    Image render(int maxHeightPixels, int maxWidthPixels = 8192) const;

    // A click at a point of the page (CSS pixels from its top left). Returns the target of the
    // link under it, resolved against the page ("tutorial/e_karate01.html", "#top",
    // "https://..."), or "" when no link was hit.
    std::string click(int x, int y);

    // The page's title element, "" when none.
    const std::string& title() const;

    // Deepest nesting of elements a page may have.
    static constexpr int kMaxNesting = 256;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// How deeply the elements of `html` nest, counted as the parser would at most build them: elements
// that close themselves or whose end tag may be left out (p, li, td, ...) are not counted, and
// comments and the text of script and style elements are skipped.
int nestingDepth(const std::string& html);

// The style sheet every page starts from (litehtml ships none): the usual block and inline
// elements, lists, tables, headings, links.
const char* masterStyleSheet();

}  // namespace eng::web
