// Fuzz target: a tutorial page laid out and painted as the web view does, at most 2048 pixels each
// way (the view's own cap is 8192; smaller keeps the runs fast and still exercises the cut).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "WebPage.h"
#include "eng/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::QuietEngine engine;
    static const bool paths = [] {
        eng::files().addSearchPath(ZARVOK_FUZZ_RESOURCES);
        return true;
    }();
    (void)paths;
    const std::string html(reinterpret_cast<const char*>(data), size);
    eng::web::Page page;
    page.load(html, "tutorial/fuzz.html", 1.0f);
    if (!page.isLoaded()) return 0;
    page.layout(800, 480);
    const eng::Image img = page.render(2048, 2048);
    if (img.width > 2048 || img.height > 2048) __builtin_trap();
    page.click(100, 100);
    return 0;
}
