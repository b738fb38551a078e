// A web view's page rendering on any bytes taken as a fetched page: the first byte picks the width the page
// is laid out to. Laying out, painting and reading the shown text must end without a fault, whatever the
// nesting, sizes and styles, and the text shown comes out of the page (cased, spaced and broken in lines).

#include <cairo.h>

#include <cstdint>
#include <string>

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
    cairo_destroy(canvas);
    cairo_surface_destroy(surface);
    std::string shown = page.shownText(width, 120);
    fuzz::require(shown.size() <= 4 * html.size(), "the text shown comes out of the page");
    return 0;
}
