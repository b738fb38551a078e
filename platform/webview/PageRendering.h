#pragma once
// A web page's HTML and CSS laid out with litehtml and painted with cairo and pango in the pictures' fonts:
// bounded first (PageBounds), laid out once per page and width on a thread of its own, painted only when
// asked.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

typedef struct _cairo cairo_t;

class PageRendering {
  public:
    // Pages nested deeper than this are cut off there: the layout recurses once per level.
    static constexpr int kMostNesting = 256;
    // Each table nested in another lays its cells out again at every level, a cost that more than
    // doubles per level: pages never nest tables this deep, hostile ones would hold the drawing. A page
    // whose table cells (by tag or by style) nest deeper is laid out with every box a block.
    static constexpr int kMostTableNesting = 8;
    // Points a page is laid out to at most, across or down, and the largest font size in points.
    static constexpr double kMostExtent = 1 << 20;
    static constexpr double kMostFontSize = 1024;
    // Inline layout walks the inline boxes open around each text run for every run: a page whose runs
    // lie in more boxes than this in all is laid out with every box a block. A long article's runs lie
    // in one or two each.
    static constexpr std::size_t kMostInlineWork = 1 << 18;
    // Pixels of all the pictures written into a page: each may have up to the most a picture is decoded
    // with, and none is decoded that could take the page's past this (two pictures of that size); those
    // show their place empty.
    static constexpr std::uint64_t kMostPagePicturePixels = 2 * 4096ull * 4096ull;
    // Seconds a layout may take at most (of its thread's processor time, five times that in the sanitized
    // build), and a picture of the page at most: past them the layout gives up and the page shows
    // nothing, the picture draws what it has. The
    // bounds above keep every page well within them; these hold whatever they miss.
    static constexpr double kLayoutBudget = 10;
    static constexpr double kPaintBudget = 1;

    // Seconds a picture or a reading of the page waits for its layout, which runs on a thread of its own so
    // that a page that takes longer never holds the main thread: until it is laid out the page shows
    // nothing, and `whenLaidOutLate` is called on the main run loop once it is. A view has one layout
    // running at a time: a new page, a new width or the rendering's end stops the one before, which
    // ends on its own thread without being waited for.
    static constexpr double kLayoutDeadline = 2;

    PageRendering();
    // Stops the page's layout.
    ~PageRendering();
    PageRendering(const PageRendering&) = delete;
    PageRendering& operator=(const PageRendering&) = delete;

    // Shows `html` from now on (nothing is parsed until it is painted or read); `base` is the page's
    // address, which relative addresses inside it are read against.
    void setPage(std::string html, std::string base);
    // Paints the page laid out to `width` over a viewport of `width` x `height` points from the canvas's
    // origin (its own backgrounds over whatever lies there); answers the characters no font had a glyph
    // for.
    int paint(cairo_t* canvas, double width, double height);
    // The texts the page shows in that viewport, in the order they are drawn: a line of the page a line.
    std::string shownText(double width, double height);
    // Changes with every page set, and when its layout is there (odd from then on, laid out or given up).
    std::uint64_t generation() const;

    // Read when a layout starts.
    std::function<void()> whenLaidOutLate;

  private:
    class Container;
    struct Layout;
    // The page laid out to `width` once it is, within the deadline; null while it is not.
    Container* laidOut(double width, double height);
    void stopLayout();

    std::string html_;
    std::string base_;
    std::shared_ptr<Layout> layout_;
    // The layout stopped last, which the next one waits for.
    std::shared_ptr<Layout> stopped_;
    std::uint64_t generation_ = 0;
};
