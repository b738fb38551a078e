#pragma once
// What a page may cost before litehtml sees it. litehtml takes a page as it comes, and a few hundred bytes
// of spanned columns, chained selectors, nested brackets or attributes take it gigabytes or minutes: the
// page is cut, or its parts capped, where browsers' own limits or sizes no real page reaches lie.

#include <cstddef>
#include <string>
#include <string_view>

class PageBounds {
  public:
    // Browsers' caps of a cell's spans; litehtml makes a grid cell for every column and row spanned.
    static constexpr long kMostColumnSpan = 1000;
    static constexpr long kMostRowSpan = 65534;
    // Cells of the grids of all the page's tables (rows times the widest row's columns).
    static constexpr std::size_t kMostTableCells = 1 << 18;
    // Elements of a page: each costs litehtml some kilobytes and its layout some microseconds, and the
    // heaviest real pages hold a few thousand.
    static constexpr std::size_t kMostElements = 50000;
    // Attributes of one tag: the parser's work grows with the square of their count.
    static constexpr int kMostAttributes = 256;
    // Bytes of one word: litehtml measures and shapes a word whole. A longer one is broken there.
    static constexpr std::size_t kMostWordBytes = 4096;
    // Brackets and blocks nested in a style sheet (":not(" in ":not(", "@media" in "@media").
    static constexpr int kMostStyleNesting = 16;
    // What the rules of a page's style sheets may cost its layout, in millionths of a second of the
    // sanitized build (the optimised one takes a fifth of that), well within the time a picture waits
    // for the layout: every rule is tried on every element, is
    // applied to each it matches, and each descendant or sibling combinator of its selector tries every
    // ancestor or earlier sibling of the element, recursively, a cost that grows with the page's depth to
    // the power of their count. The costs are as measured on litehtml; rules past the budget are left out.
    static constexpr double kMostStyleWork = 5e5;
    static constexpr double kRuleCost = 20;
    static constexpr double kCheckCost = 0.05;
    static constexpr double kMatchCost = 5;
    static constexpr double kPathCost = 0.015;

    // The page as litehtml may take it: up to the first tag past kMostElements, nested deeper than
    // `mostNesting` elements, with more than kMostAttributes attributes, or taking the tables' grids past
    // kMostTableCells; with spans
    // capped, long words broken, and its style sheets up to where their brackets nest deeper than
    // kMostStyleNesting or their rules' cost on this page passes kMostStyleWork.
    static std::string page(std::string_view html, int mostNesting);

  private:
    struct Shape;
    static std::string scan(std::string_view html, int mostNesting, Shape& shape, bool measuring);
    static std::string styleSheet(std::string_view css, const Shape& shape, double& work);
};
