// A view of local HTML pages (litehtml with a document container of our own), as a node. Pages
// are laid out at the view's width (with scalesPageToFit, content wider than that is scaled
// down to fit); links to other local pages open inside the view; drags and the mouse wheel
// scroll. The content size is the view's size; the anchor is its centre.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "eng/Node.h"
#include "eng/Renderer.h"

namespace eng {

class WebView : public Node {
  public:
    WebView();
    ~WebView() override;
    static std::shared_ptr<WebView> create() { return make<WebView>(); }

    // Loads an asset file ("tutorial/e_index.html"); finished or failed is reported through the
    // callbacks on a later tick (never inside this call). Links followed in the page go through
    // the same steps: should-start, then finished or failed. A page that fails leaves the page
    // already shown (or a blank view).
    void loadFile(const std::string& assetName);
    const std::string& currentFile() const { return currentFile_; }
    void setScalesPageToFit(bool on) { scalesPageToFit_ = on; }
    void setFocused(bool f) { focused_ = f; }
    bool isFocused() const { return focused_; }
    void setFocusEnabled(bool f) { focusEnabled_ = f; }
    bool isFocusEnabled() const { return focusEnabled_; }
    bool isLoaded() const { return loaded_; }

    // Callbacks: should a page start loading (false cancels), finished, failed, any touch on the view.
    std::function<bool(WebView&, const std::string& url)> onShouldStartLoading;
    std::function<void(WebView&, const std::string& url)> onDidFinishLoading;
    std::function<void(WebView&, const std::string& url)> onDidFailLoading;
    std::function<void(WebView&)> onTouched;

    // Scroll position in design units from the top of the page, kept within the page.
    float scrollY() const { return scrollY_; }
    void scrollBy(float dy);
    // Height of the laid-out page in design units (0 before a page has loaded).
    float pageHeight() const;

    // The whole current page as painted (for checks and screenshots); false before a page loaded.
    bool pixelsOfPage(Image& out) const;

    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) override;
    void onEnter() override;
    void onExit() override;

    struct Impl;

  private:
    void navigate(const std::string& url);
    // False when the page could not be laid out or painted.
    bool relayout();
    float outputDensity() const;

    std::unique_ptr<Impl> impl_;
    std::string currentFile_;
    bool scalesPageToFit_ = false;
    bool focused_ = false;
    bool focusEnabled_ = false;
    bool loaded_ = false;
    float scrollY_ = 0;
};

}  // namespace eng
