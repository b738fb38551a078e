// A web view's page rendering on any bytes taken as a fetched page: the first byte picks the width the page
// is laid out to. Laying out, painting and reading the shown text must end without a fault, whatever the
// nesting, sizes and styles, and the text shown comes out of the page (cased, spaced and broken in lines).
// The layout runs on a thread of its own; the target waits until it has ended, so that the time and memory
// bounds of a run count all of it, not only the picture that gave up waiting.

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/webview/PageRendering.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(page_rendering) {
    fuzz::FuzzInput input(data, size);
    double width = 1 + input.byte() * 2;
    std::string html = input.restText();
    PageRendering page;
    page.setPage(html, "http://127.0.0.1/page.html");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* canvas = cairo_create(surface);
    fuzz::require(page.paint(canvas, width, 120) >= 0, "a count of unknown glyphs");
    // An odd generation: the layout has ended, laid out or given up.
    while (page.generation() % 2 == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fuzz::require(page.paint(canvas, width, 120) >= 0, "a count of unknown glyphs");
    cairo_destroy(canvas);
    cairo_surface_destroy(surface);
    std::string shown = page.shownText(width, 120);
    fuzz::require(shown.size() <= 4 * html.size(), "the text shown comes out of the page");
    return 0;
}
