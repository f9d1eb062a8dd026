// A view of local HTML pages (litehtml with a document container of our own), as a node. Pages
// scale to fit the view's width; links open inside the view; the mouse wheel and drags scroll.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "eng/Node.h"

namespace eng {

class WebView : public Node {
public:
    WebView();
    ~WebView() override;
    static std::shared_ptr<WebView> create() { return make<WebView>(); }

    // Loads an asset file ("tutorial/e_index.html"); finished or failed is reported through the
    // callbacks on a later tick (never inside this call).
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

    // Scroll position in design units from the top of the page.
    float scrollY() const { return scrollY_; }
    void scrollBy(float dy);

    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) override;
    void onEnter() override;
    void onExit() override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::string currentFile_;
    bool scalesPageToFit_ = false;
    bool focused_ = false;
    bool focusEnabled_ = false;
    bool loaded_ = false;
    float scrollY_ = 0;
};

}  // namespace eng
