// Placeholder web view until the litehtml document view lands: it loads nothing and reports each
// page as failed on the next tick, which callers already handle (a blank view).
#include "eng/WebView.h"

namespace eng {

struct WebView::Impl {
    bool pendingFailure = false;
};

WebView::WebView() : impl_(std::make_unique<Impl>()) { setAnchorDefault({0.5f, 0.5f}); }
WebView::~WebView() = default;

void WebView::loadFile(const std::string& assetName) {
    currentFile_ = assetName;
    loaded_ = false;
    impl_->pendingFailure = true;
}

void WebView::scrollBy(float dy) { scrollY_ += dy; }

void WebView::update(float) {
    if (!impl_->pendingFailure) return;
    impl_->pendingFailure = false;
    if (onDidFailLoading) onDidFailLoading(*this, currentFile_);
}

void WebView::draw(Renderer&, const Affine&, std::uint8_t) {}
void WebView::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}
void WebView::onExit() { Node::onExit(); }

}  // namespace eng
