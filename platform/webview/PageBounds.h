#pragma once
// What a page may cost before litehtml sees it. litehtml takes a page as it comes, and a few hundred bytes
// of spanned columns, chained selectors, nested brackets or attributes take it gigabytes or minutes: the
// page is cut, or its parts capped, where browsers' own limits or sizes no real page reaches lie. The
// page is read twice: by a reading of its own as the HTML tokenizer reads it, then by the parser litehtml
// uses, whose elements, text and style sheets are what the layout pays for.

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
    // Elements of a page as the parser makes them (those it adds or copies included): each costs litehtml
    // some kilobytes and its layout some microseconds, and the heaviest real pages hold a few thousand.
    static constexpr std::size_t kMostElements = 50000;
    // Runs of a page's text: litehtml makes an element of every word, every white-space character and
    // every Chinese character, some hundred bytes and a few microseconds each; a book's chapter holds
    // tens of thousands.
    static constexpr std::size_t kMostTextRuns = 200000;
    // Text runs and elements, each counted once for every element it lies in, an element for four runs:
    // litehtml looks the inherited styles of each up through all of them, about a microsecond a level for
    // a run in the sanitized build and four for an element. A long article's runs lie some ten to twenty
    // levels deep.
    static constexpr std::size_t kMostNestedWork = 3000000;
    static constexpr std::size_t kElementNesting = 4;
    // Attributes of one tag, start or end tag, ended or not: the tokenizer compares each attribute's
    // name with every one before it in its tag, some ten nanoseconds a pair on each of the three
    // readings of a page, a cost that grows with the square of their count.
    static constexpr std::size_t kMostAttributes = 256;
    // Those pairs over all the page's tags: a few hundred tags of some tens of attributes each at most on
    // the heaviest real pages, a tenth of a second when every tag has as many as the bound above.
    static constexpr std::size_t kMostAttributePairs = 1 << 22;
    // Attributes of the page's tags and of the elements the parser copies: it copies each with its
    // element, and litehtml keeps each in a map of its element, some microseconds and a few hundred
    // bytes each all told; real pages hold one or two for an element.
    static constexpr std::size_t kMostPageAttributes = 2 * kMostElements;
    // Bytes of one word: litehtml measures and shapes a word whole. A longer one is broken there.
    static constexpr std::size_t kMostWordBytes = 4096;
    // Brackets and blocks nested in a style sheet (":not(" in ":not(", "@media" in "@media").
    static constexpr int kMostStyleNesting = 16;
    // What the rules of a page's style sheets may cost its layout, in millionths of a second of the
    // sanitized build (the optimised one takes a fifth of that), well within the time a picture waits
    // for the layout: every rule is tried on every element (a class it names on every class name of the
    // element, one after another, and an attribute's value it compares searched through, byte by byte),
    // is applied to each it matches (its declarations read again, byte by byte, for each), and each
    // descendant or sibling combinator of its selector tries every ancestor or earlier sibling of the
    // element, recursively, a cost that grows with the page's depth to the power of their count. The
    // costs are as measured on litehtml; rules past the budget are left out.
    static constexpr double kMostStyleWork = 5e5;
    static constexpr double kRuleCost = 20;
    static constexpr double kCheckCost = 0.05;
    static constexpr double kClassNameCost = 0.02;
    static constexpr double kValueByteCost = 7e-4;
    static constexpr double kMatchCost = 5;
    static constexpr double kPathCost = 0.015;
    static constexpr double kDeclarationByteCost = 0.01;

    // The page as litehtml may take it: up to the first tag or text run past kMostElements,
    // kMostTextRuns or kMostNestedWork, nested deeper than `mostNesting` elements, with more than
    // kMostAttributes attributes or taking the page's past kMostAttributePairs or kMostPageAttributes, or
    // taking the tables' grids past kMostTableCells; with spans capped, long words broken, and its style
    // sheets without their comments, up to where their brackets nest deeper than kMostStyleNesting or
    // their rules' cost on this page passes kMostStyleWork. Empty when the parser's reading of it passes a
    // bound that this reading cannot cut it at.
    static std::string page(std::string_view html, int mostNesting);

    // The text runs litehtml makes of `text` (see kMostTextRuns).
    static std::size_t textRuns(std::string_view text);

  private:
    struct Shape;
    static std::string scan(std::string_view html, int mostNesting, const Shape* shape);
    static bool parsed(std::string_view page, int mostNesting, Shape& shape, std::size_t& cut);
    static bool parsedStylesWithin(std::string_view page, const Shape& shape);
    static std::string styleSheet(std::string_view sheet, const Shape& shape, double& work);
};
