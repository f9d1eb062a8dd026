// The web view node: loads local pages on the next tick, paints them once into a texture at the
// output's pixel density, and shows the window of it that the scroll position selects. Touches
// drag the page or follow links; the mouse wheel scrolls.
#include "eng/WebView.h"

#include <algorithm>
#include <cmath>

#include "WebPage.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Input.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/Sprite.h"

namespace eng {
namespace {

// Tallest and widest picture of a page we paint (pixels); larger pages are cut there with one log
// line, so that a damaged style cannot ask for gigabytes.
constexpr int kMaxPagePixels = 8192;
// A touch that moves further than this (design units) is a drag, not a click.
constexpr float kDragThreshold = 8.0f;
// Design units scrolled per wheel notch.
constexpr float kWheelStep = 40.0f;

bool isLocalTarget(const std::string& url) {
    return !url.empty() && url != "?" && url.find(':') == std::string::npos;
}

}  // namespace

struct WebView::Impl {
    web::Page page;
    bool hasPage = false;
    std::string pageHtml;
    std::string paintedFile;  // the page `texture` shows
    std::string pending;
    bool hasPending = false;

    std::shared_ptr<Texture> texture;
    int imageWidth = 0, imageHeight = 0;
    float pixelScale = 1.0f;  // image pixels per CSS pixel (the output's density)
    float fitScale = 1.0f;    // design units per CSS pixel
    float pageHeight = 0.0f;  // design units
    Size laidOutFor;
    float laidOutScale = 0.0f;
    bool laidOutToFit = false;

    std::shared_ptr<TouchListener> touch;
    std::shared_ptr<ScrollListener> wheel;
    bool listening = false;
    bool dragging = false;
};

WebView::WebView() : impl_(std::make_unique<Impl>()) {
    setAnchorDefault({0.5f, 0.5f});
    impl_->touch = TouchListener::create();
    impl_->touch->setSwallowTouches(true);
    impl_->touch->onTouchBegan = [this](const Touch& t) {
        const Vec2 local = convertToNodeSpace(t.location);
        const Size& s = getContentSize();
        if (local.x < 0 || local.y < 0 || local.x > s.width || local.y > s.height) return false;
        const auto keepAlive = shared();
        impl_->dragging = false;
        // A copy, so that a handler may replace the callback or remove the view.
        if (const auto touched = onTouched) touched(*this);
        return true;
    };
    impl_->touch->onTouchMoved = [this](const Touch& t) {
        const Vec2 moved = t.location - t.startLocation;
        if (std::hypot(moved.x, moved.y) > kDragThreshold) impl_->dragging = true;
        // Finger up moves the page up, showing what lies further down.
        if (impl_->dragging) scrollBy(t.location.y - t.previousLocation.y);
    };
    impl_->touch->onTouchEnded = [this](const Touch& t) {
        if (impl_->dragging || !loaded_) return;
        const Vec2 local = convertToNodeSpace(t.location);
        const float x = local.x / impl_->fitScale;
        const float y = (getContentSize().height - local.y + scrollY_) / impl_->fitScale;
        const std::string target = impl_->page.click(static_cast<int>(x), static_cast<int>(y));
        // A link to a place on the same page changes nothing here; others load on the next tick.
        if (!target.empty() && target[0] != '#') {
            impl_->pending = target;
            impl_->hasPending = true;
        }
    };
    impl_->touch->onTouchCancelled = [this](const Touch&) { impl_->dragging = false; };

    impl_->wheel = ScrollListener::create();
    impl_->wheel->onScroll = [this](const Vec2& location, float dy) {
        const Vec2 local = convertToNodeSpace(location);
        const Size& s = getContentSize();
        if (local.x < 0 || local.y < 0 || local.x > s.width || local.y > s.height) return false;
        // The wheel turned away from the user (dy > 0) goes back toward the top of the page.
        scrollBy(-dy * kWheelStep);
        return true;
    };
}

WebView::~WebView() = default;

void WebView::loadFile(const std::string& assetName) {
    currentFile_ = assetName;
    loaded_ = false;
    impl_->pending = assetName;
    impl_->hasPending = true;
}

void WebView::scrollBy(float dy) {
    const float maxScroll = std::max(0.0f, impl_->pageHeight - getContentSize().height);
    scrollY_ = std::clamp(scrollY_ + dy, 0.0f, maxScroll);
}

void WebView::update(float) {
    // The callbacks run from here may remove the view from its parent (closing the page): keep it
    // alive until this update is done.
    const auto keepAlive = shared();
    if (impl_->hasPending) {
        impl_->hasPending = false;
        navigate(impl_->pending);
    }
    if (impl_->hasPage && (getContentSize() != impl_->laidOutFor || outputDensity() != impl_->laidOutScale)) {
        relayout();
    }
}

float WebView::outputDensity() const {
    const Size design = Director::getInstance().getDesignSize();
    const Size output = renderer().outputSizePixels();
    if (design.width <= 0 || output.width <= 0) return 1.0f;
    // Whole and half steps only, so that a window resized by a pixel does not repaint the page.
    return std::clamp(std::round(output.width / design.width * 2.0f) / 2.0f, 1.0f, 3.0f);
}

void WebView::navigate(const std::string& url) {
    if (const auto shouldStart = onShouldStartLoading; shouldStart && !shouldStart(*this, url)) return;
    const auto html = isLocalTarget(url) ? files().readAll(url, FileKind::Page) : std::nullopt;
    if (!html) {
        log(LogLevel::Warning, "webview: cannot load %s%s", url.c_str(),
            isLocalTarget(url) ? "" : " (only pages among the assets open here)");
        // A page already shown stays; a view that has none stays blank.
        if (!impl_->hasPage) loaded_ = false;
        if (const auto failed = onDidFailLoading) failed(*this, url);
        return;
    }
    // The page already painted here, for the same size and density: shown again as it is (a
    // view kept for a page that opens and closes often, like the fight's tutorial page).
    Impl& d = *impl_;
    if (d.hasPage && d.texture && url == d.paintedFile && *html == d.pageHtml &&
        getContentSize() == d.laidOutFor && outputDensity() == d.laidOutScale &&
        scalesPageToFit_ == d.laidOutToFit) {
        currentFile_ = url;
        scrollY_ = 0;
        loaded_ = true;
        if (const auto finished = onDidFinishLoading) finished(*this, url);
        return;
    }
    currentFile_ = url;
    impl_->pageHtml = *html;
    impl_->hasPage = true;
    impl_->laidOutScale = 0.0f;  // new fonts for the new page
    if (!relayout()) {
        // A page that cannot be laid out or painted is a failed load, shown as nothing at all.
        log(LogLevel::Warning, "webview: cannot show %s", url.c_str());
        impl_->hasPage = false;
        impl_->texture = nullptr;
        loaded_ = false;
        if (const auto failed = onDidFailLoading) failed(*this, url);
        return;
    }
    scrollY_ = 0;
    loaded_ = true;
    if (const auto finished = onDidFinishLoading) finished(*this, url);
}

bool WebView::relayout() {
    Impl& d = *impl_;
    const Size view = getContentSize();
    const float density = outputDensity();
    if (density != d.laidOutScale) d.page.load(d.pageHtml, currentFile_, density);
    d.laidOutFor = view;
    d.laidOutScale = density;
    d.laidOutToFit = scalesPageToFit_;
    d.paintedFile = currentFile_;
    d.pixelScale = density;
    const int viewWidth = std::max(1, static_cast<int>(std::lround(view.width)));
    const int pageWidth = d.page.layout(viewWidth, std::max(1, static_cast<int>(std::lround(view.height))));
    d.fitScale =
        scalesPageToFit_ && pageWidth > viewWidth ? view.width / static_cast<float>(pageWidth) : 1.0f;
    d.pageHeight = static_cast<float>(d.page.height()) * d.fitScale;
    if (d.page.height() * density > kMaxPagePixels) {
        log(LogLevel::Warning, "webview: %s is taller than %d pixels; the rest is cut", currentFile_.c_str(),
            kMaxPagePixels);
        d.pageHeight = kMaxPagePixels / density * d.fitScale;
    }
    if (d.page.width() * density > kMaxPagePixels) {
        log(LogLevel::Warning, "webview: %s is wider than %d pixels; the rest is cut", currentFile_.c_str(),
            kMaxPagePixels);
    }
    const Image image = d.page.render(kMaxPagePixels, kMaxPagePixels);
    d.imageWidth = image.width;
    d.imageHeight = image.height;
    d.texture = image.width > 0 && image.height > 0 ? renderer().createTexture(image) : nullptr;
    scrollBy(0);  // keep the scroll position inside the new page
    return d.page.isLoaded() && (d.texture != nullptr || d.page.height() == 0);
}

float WebView::pageHeight() const {
    return impl_->hasPage ? impl_->pageHeight : 0.0f;
}

bool WebView::pixelsOfPage(Image& out) const {
    if (!impl_->hasPage) return false;
    out = impl_->page.render(kMaxPagePixels, kMaxPagePixels);
    return true;
}

void WebView::draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) {
    const Size view = getContentSize();
    if (view.width <= 0 || view.height <= 0) return;
    renderer.drawQuad(nullptr, Rect{}, nodeToWorld, view, Color4B{255, 255, 255, displayedOpacity},
                      kBlendAlpha, false);
    const Impl& d = *impl_;
    if (!loaded_ || !d.texture) return;
    // Design units per image pixel.
    const float unit = d.fitScale / d.pixelScale;
    const float visibleHeight = std::min(view.height, d.pageHeight - scrollY_);
    const float srcTop = scrollY_ / unit;
    const float srcHeight = std::min(visibleHeight / unit, static_cast<float>(d.imageHeight) - srcTop);
    const float srcWidth = std::min(static_cast<float>(d.imageWidth), view.width / unit);
    if (srcHeight <= 0 || srcWidth <= 0) return;
    const Size shown(srcWidth * unit, srcHeight * unit);
    // The page hangs from the top edge of the view (y grows upward in node space).
    const Affine toWorld = nodeToWorld * Affine::translation(0, view.height - shown.height);
    renderer.drawQuad(d.texture.get(), Rect(0, srcTop, srcWidth, srcHeight), toWorld, shown,
                      Color4B{255, 255, 255, displayedOpacity}, kBlendAlpha, false);
}

void WebView::onEnter() {
    Node::onEnter();
    scheduleUpdate();
    if (!impl_->listening) {
        auto& dispatcher = Director::getInstance().getEventDispatcher();
        dispatcher.addListenerWithSceneGraphPriority(impl_->touch, this);
        dispatcher.addListenerWithSceneGraphPriority(impl_->wheel, this);
        impl_->listening = true;
    }
}

void WebView::onExit() {
    if (impl_->listening) {
        auto& dispatcher = Director::getInstance().getEventDispatcher();
        dispatcher.removeListener(impl_->touch.get());
        dispatcher.removeListener(impl_->wheel.get());
        impl_->listening = false;
    }
    Node::onExit();
}

}  // namespace eng
