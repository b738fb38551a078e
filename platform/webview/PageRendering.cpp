/*
 * Lays an HTML page out with litehtml on a thread of its own, then draws it through cairo and
 * pango, or collects the text it would draw, on the thread that asks. PageRendering keeps the page
 * and its current Layout, starts a new one when the page or the width in whole pixels changes, and
 * waits a limited time for it. The layout thread builds a Container, which cuts the page to its
 * bounds, hands it to litehtml and answers litehtml's calls for fonts, text widths and pictures.
 * Once the layout is marked finished, the container passes to the asking thread and litehtml calls
 * it back to draw. Layout is bounded by processor time and ends by an exception, drawing by
 * elapsed time and ends by skipping what is left.
 */
#include "platform/webview/PageRendering.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <cairo.h>
#include <litehtml/litehtml.h>
#include <pango/pangocairo.h>

#include "platform/foundation/Base64.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/draw/ImageDecoding.h"
#include "platform/uikit/draw/ViewDrawing.h"
#include "platform/webview/HTMLText.h"
#include "platform/webview/PageBounds.h"

namespace {

// What a browser gives every page before its own styles.
constexpr const char* kPageDefaultStyles = R"(
html, body, div, p, h1, h2, h3, h4, h5, h6, ul, ol, dl, dt, dd, blockquote, pre, address, center, form,
fieldset, header, footer, nav, section, article, aside, main, figure, figcaption, details, summary, hr,
menu, dir, legend { display: block; }
head, style, script, title, meta, link, template, noscript, base { display: none; }
body { margin: 8px; }
p, blockquote, pre, ul, ol, dl, figure { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
ul, ol, menu, dir { padding-left: 40px; }
ul, menu, dir { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
ul ul, ul ol, ol ul, ol ol { margin-top: 0; margin-bottom: 0; }
ul ul ul, ol ul ul { list-style-type: square; }
li { display: list-item; }
dd { margin-left: 40px; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
a[href] { color: #0000ee; text-decoration: underline; }
pre, code, tt, kbd, samp { font-family: monospace; }
pre { white-space: pre; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
sub { vertical-align: sub; font-size: 0.83em; }
sup { vertical-align: super; font-size: 0.83em; }
center { text-align: center; }
hr { border: 1px inset #eeeeee; margin: 0.5em auto; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
img, video, input, button, select, textarea { display: inline-block; }
button, input, select, textarea { border: 1px solid #a9a9a9; padding: 1px 4px; }
br { display: block; }
)";

// In pixels, the size an em stands for until a page sets another: h1's 2em in the styles above
// comes to 32.
constexpr double kDefaultFontSize = 16;

// The rectangle of a litehtml position, in doubles: sums of its ints could overflow.
struct Box {
    // A negative width or height becomes 0, so the arithmetic on a box can count on sizes that are
    // not negative.
    double x, y, width, height;
    explicit Box(const litehtml::position& p)
        : x(p.x), y(p.y), width(std::max(0, p.width)), height(std::max(0, p.height)) {}
};

// litehtml's channels run from 0 to 255 and cairo's from 0 to 1; alpha is passed unmultiplied, as
// cairo expects it here.
void setColour(cairo_t* cr, const litehtml::web_color& colour) {
    cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                          colour.alpha / 255.0);
}

// A rectangle with its corners rounded as the page's border radii say, each kept within half the box.
void roundedBoxPath(cairo_t* cr, const Box& box, const litehtml::border_radiuses& radius) {
    // One radius serves a whole corner, taken from its horizontal value, so corners are arcs of
    // circles. In a box of 100 by 20 a radius of 50 is cut to 10, and two corners on one side can
    // meet but not overlap.
    auto r = [&box](int value) { return std::clamp<double>(value, 0, std::min(box.width, box.height) / 2); };
    double topLeft = r(radius.top_left_x), topRight = r(radius.top_right_x);
    double bottomRight = r(radius.bottom_right_x), bottomLeft = r(radius.bottom_left_x);
    if (topLeft <= 0 && topRight <= 0 && bottomRight <= 0 && bottomLeft <= 0) {
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
        return;
    }
    double right = box.x + box.width, bottom = box.y + box.height;
    // Without a new sub-path the first arc would be joined by a line to whatever point the path
    // was left at. The four arcs run clockwise from the top right corner, and cairo adds the
    // straight sides between them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, right - topRight, box.y + topRight, topRight, -M_PI / 2, 0);
    cairo_arc(cr, right - bottomRight, bottom - bottomRight, bottomRight, 0, M_PI / 2);
    cairo_arc(cr, box.x + bottomLeft, bottom - bottomLeft, bottomLeft, M_PI / 2, M_PI);
    cairo_arc(cr, box.x + topLeft, box.y + topLeft, topLeft, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// How many table cells (whatever their tags) the deepest one lies in, itself included, up to `most` + 1.
int tableNesting(const litehtml::element::ptr& root, int most) {
    // The tree is walked with a stack of its own rather than by recursion, so a deep page does not
    // use up the thread's stack. Depth grows by at most one a level and the walk ends once it
    // passes `most`, so the result is never above `most` + 1.
    int deepest = 0;
    std::vector<std::pair<litehtml::element::ptr, int>> pending{{root, 0}};
    while (!pending.empty() && deepest <= most) {
        auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (size_t i = 0; i < element->get_children_count(); ++i) {
            litehtml::element::ptr child = element->get_child(static_cast<int>(i));
            pending.emplace_back(child,
                                 depth + (child->get_display() == litehtml::display_table_cell ? 1 : 0));
        }
    }
    return deepest;
}

// The inline boxes open around each text run of the page, summed, up to just past `most`.
std::size_t inlineWork(const litehtml::element::ptr& root, std::size_t most) {
    // For a paragraph holding a bold element with an italic one inside, a text run in the italic
    // has two inline boxes open and adds 2; ten such runs add 20. An element that is not inline
    // starts again from 0 for what it holds.
    std::size_t work = 0;
    std::vector<std::pair<litehtml::element::ptr, std::size_t>> pending{{root, 0}};
    while (!pending.empty() && work <= most) {
        auto [element, open] = pending.back();
        pending.pop_back();
        litehtml::style_display display = element->get_display();
        if (display == litehtml::display_inline_text) {
            work += open;
        }
        std::size_t inside = display == litehtml::display_inline ? open + 1 : 0;
        for (size_t i = 0; i < element->get_children_count(); ++i) {
            pending.emplace_back(element->get_child(static_cast<int>(i)), inside);
        }
    }
    return work;
}

// Thrown from litehtml's calls into the container once a layout is stopped or past its budget, to leave
// the layout there.
struct LayoutGaveUp {};

// The sanitized build takes about five times the optimised one's processor time for the same layout.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PALVUE_LAYOUT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(PALVUE_LAYOUT_SANITIZED)
// Multiplies the processor time a layout may take, so that a page that fits the budget in one
// build is not given up in the other.
constexpr double kBuildSlowness = 5;
#else
constexpr double kBuildSlowness = 1;
#endif

// What a page whose tables nest too deep is laid out with instead of its tables: boxes one under another.
constexpr const char* kFlatStyles = R"(
* { display: block !important; }
head, style, script, title, meta, link, template, noscript, base { display: none !important; }
)";

// What litehtml holds as an opaque font handle: create_font allocates it, and delete_font frees it
// together with its description.
struct Font {
    PangoFontDescription* description;
    unsigned decoration;
    litehtml::font_metrics metrics;
    double underlineThickness;
    // Widths already measured in this font, in whole pixels, by text. The cache lies in the font,
    // so its key needs no size or weight.
    std::unordered_map<std::string, int> widths;
};

}  // namespace

// litehtml's window onto the canvas: fonts and text through pango, boxes through cairo. While `shown`
// is set a pass collects the texts it would draw instead of drawing anything.
class PageRendering::Container final : public litehtml::document_container {
  public:
    Container() {
        text_ = newPictureTextContext();
        // Han characters shared between languages have regional forms; the language tells pango to
        // prefer the Chinese ones.
        pango_context_set_language(text_, pango_language_from_string("zh-cn"));
        context_.load_master_stylesheet(kPageDefaultStyles);
    }
    ~Container() {
        // The document goes first: its destructor gives its fonts back through delete_font, which
        // needs this container still whole.
        document_.reset();
        g_object_unref(text_);
    }
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    void setPage(std::string html, std::string base) {
        // The old document is let go before the state it was built from. The picture cache and its
        // pixel count are kept for one page and start afresh together.
        document_.reset();
        images_.clear();
        picturePixels_ = 0;
        html_ = std::move(html);
        base_ = std::move(base);
        parsed_ = false;
        // A viewport is never narrower than 0, so -1 matches no width and the next call of laidOut
        // renders the page.
        laidOutWidth_ = -1;
    }

    // From now on the layout gives up (LayoutGaveUp) once `stop` is set or its thread has spent `seconds`
    // of processor time (which a loaded machine does not stretch); a null `stop` ends the budget, once the
    // page is laid out (its drawing has a budget of its own, and stops without throwing).
    void setBudget(std::shared_ptr<const std::atomic<bool>> stop, double seconds) {
        // Must be called on the thread that does the layout, since the end of the budget is a
        // reading of that thread's own processor clock.
        stop_ = std::move(stop);
        layoutEnd_ = threadSeconds() + seconds;
    }

    void checkBudget() const {
        // A relaxed read is enough, as no other data is handed over through the flag. With no
        // `stop` set nothing is thrown, which lets the drawing calls share functions such as
        // imageOf and text_width with the layout.
        if (stop_ && (stop_->load(std::memory_order_relaxed) || threadSeconds() > layoutEnd_)) {
            throw LayoutGaveUp{};
        }
    }

    static double threadSeconds() {
        // Seconds and nanoseconds are joined into one number: 2 s and 500,000,000 ns give 2.5.
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    // The page parsed and laid out to `width` (each once); null for a page with nothing in it.
    litehtml::document* laidOut(double width, double height) {
        // Set before the document is made, because litehtml asks for the media features and the
        // client rectangle while it builds and lays out the page. The size is clamped before the
        // cast to int, and the fraction dropped: 320.7 becomes 320. A changed height takes effect
        // here without a new layout.
        viewport_ = litehtml::position(0, 0, static_cast<int>(std::clamp(width, 0.0, kMostExtent)),
                                       static_cast<int>(std::clamp(height, 0.0, kMostExtent)));
        if (!parsed_) {
            // Marked before the work, so a page that comes out empty is not read again at each
            // call.
            parsed_ = true;
            checkBudget();
            std::string page = PageBounds::page(html_, kMostNesting);
            checkBudget();
            if (!page.empty()) {
                // The document keeps a pointer to this container and calls it back from here on,
                // for fonts and pictures at first.
                document_ = litehtml::document::createFromUTF8(page.c_str(), this, &context_);
            }
            // Both measures read the elements' display, which is settled once the document is made
            // and its styles applied. They run before the first render, the step whose cost grows
            // with such nesting.
            if (document_ && document_->root() &&
                (tableNesting(document_->root(), kMostTableNesting) > kMostTableNesting ||
                 inlineWork(document_->root(), kMostInlineWork) > kMostInlineWork)) {
                document_.reset();
                litehtml::css flat;
                // Given to litehtml as the user's styles, whose important rules set the page's own
                // display aside. With inline elements turned into blocks as well, this serves for
                // pages with too many open inline boxes as much as for nested tables. The page's
                // text is the one already cut to its bounds.
                flat.parse_stylesheet(kFlatStyles, "", nullptr, nullptr);
                flat.sort_selectors();
                document_ = litehtml::document::createFromUTF8(page.c_str(), this, &context_, &flat);
            }
        }
        // Rendered again only for another width. PageRendering::laidOut cuts widths to int in the
        // same way, so drawing from the asking thread finds the width unchanged and does not lay
        // out there.
        if (document_ && laidOutWidth_ != viewport_.width) {
            laidOutWidth_ = viewport_.width;
            checkBudget();
            document_->render(viewport_.width);
        }
        return document_.get();
    }

    // Laid out already: drawing it only stops at its own budget.
    int paint(cairo_t* cr, double width, double height) {
        litehtml::document* document = laidOut(width, height);
        if (!document) {
            return 0;
        }
        startPaint();
        unknownGlyphs_ = 0;
        litehtml::position clip = viewport_;
        // litehtml passes the canvas back unread as the `hdc` of each drawing call, where it is
        // cast to cairo_t again.
        document->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
        // No clip may carry over into the next drawing.
        clips_.clear();
        return unknownGlyphs_;
    }

    std::string shownText(double width, double height) {
        litehtml::document* document = laidOut(width, height);
        std::string text;
        if (!document) {
            return text;
        }
        startPaint();
        // Points at a local string, so it has to be cleared again before the return; while it is
        // set, draw_text appends to it.
        shown_ = &text;
        lastTextTop_.reset();
        litehtml::position clip = viewport_;
        // There is no canvas in this pass: `hdc` is 0, and each drawing call has to look at
        // `shown_` before it uses it.
        document->draw(0, 0, 0, &clip);
        shown_ = nullptr;
        clips_.clear();
        return text;
    }

    // Each picture drawn gets the paint budget; past it, what is left of the page is not drawn.
    void startPaint() {
        // Measured in elapsed time, unlike the layout's budget, since a drawing holds up the
        // thread that asked for it.
        paintEnd_ = std::chrono::steady_clock::now() +
                    std::chrono::microseconds(static_cast<std::int64_t>(kPaintBudget * 1e6));
    }
    bool pastPaintBudget() const { return std::chrono::steady_clock::now() > paintEnd_; }

    // ---- fonts and text ----

    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* metrics) override {
        // The family the page asks for is passed over: all its text is set in
        // kViewPictureFontFamily, and just size, weight, slant and decoration follow the page.
        checkBudget();
        auto* font = new Font{pango_font_description_new(), decoration, {}, 1, {}};
        double points = std::clamp<double>(size, 1, kMostFontSize);
        pango_font_description_set_family(font->description, kViewPictureFontFamily);
        // An absolute size is in device units, so pango does not scale it by the screen's
        // resolution; litehtml's sizes are pixels already.
        pango_font_description_set_absolute_size(font->description, points * PANGO_SCALE);
        pango_font_description_set_weight(font->description,
                                          static_cast<PangoWeight>(std::clamp(weight, 100, 1000)));
        pango_font_description_set_style(
            font->description, italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        PangoFontMetrics* measured = pango_context_get_metrics(text_, font->description, nullptr);
        // Pango measures in 1024ths of a pixel. Ascent and descent are each rounded up to whole
        // pixels, so that glyphs fit the line height litehtml gets as their sum.
        int ascent =
            static_cast<int>(std::ceil(pango_font_metrics_get_ascent(measured) / double(PANGO_SCALE)));
        int descent =
            static_cast<int>(std::ceil(pango_font_metrics_get_descent(measured) / double(PANGO_SCALE)));
        font->underlineThickness =
            std::max(1.0, pango_font_metrics_get_underline_thickness(measured) / double(PANGO_SCALE));
        pango_font_metrics_unref(measured);
        font->metrics.ascent = ascent;
        font->metrics.descent = descent;
        font->metrics.height = ascent + descent;
        // Taken as half the font size rather than measured: 8 for a 16 pixel font, and at least 1.
        // The line through struck text is placed by it too.
        font->metrics.x_height = std::max(1, static_cast<int>(std::lround(points * 0.5)));
        // Spaces are drawn too, so that a pass collecting the shown text sees them.
        font->metrics.draw_spaces = true;
        if (metrics) {
            *metrics = font->metrics;
        }
        return reinterpret_cast<litehtml::uint_ptr>(font);
    }

    void delete_font(litehtml::uint_ptr handle) override {
        auto* font = reinterpret_cast<Font*>(handle);
        if (font) {
            pango_font_description_free(font->description);
            delete font;
        }
    }

    // The caller owns the layout returned and releases it with g_object_unref.
    PangoLayout* layoutOf(const char* text, const Font& font) {
        PangoLayout* layout = pango_layout_new(text_);
        pango_layout_set_font_description(layout, font.description);
        pango_layout_set_text(layout, text, -1);
        return layout;
    }

    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) override {
        // litehtml comes here for the words of a page while laying it out, which makes this one of
        // the places where a stopped or overlong layout ends.
        checkBudget();
        auto* font = reinterpret_cast<Font*>(handle);
        if (!font || !text || !*text) {
            return 0;
        }
        // The layout asks for the same words over and over.
        auto known = font->widths.find(text);
        if (known != font->widths.end()) {
            return known->second;
        }
        PangoLayout* layout = layoutOf(text, *font);
        int width = 0;
        pango_layout_get_size(layout, &width, nullptr);
        g_object_unref(layout);
        // Rounded up, so that a text is not wider than the box made for it: 10,300 pango units are
        // 10.06 pixels and count as 11.
        int points = static_cast<int>(std::ceil(width / double(PANGO_SCALE)));
        font->widths.emplace(text, points);
        return points;
    }

    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr handle,
                   litehtml::web_color colour, const litehtml::position& pos) override {
        auto* font = reinterpret_cast<Font*>(handle);
        // Past the paint budget the text is skipped both in drawing and in collecting, so a
        // collected text can end early.
        if (!font || !text || pastPaintBudget()) {
            return;
        }
        if (shown_) {
            collect(text, pos);
            return;
        }
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        Box box(pos);
        cairo_save(cr);
        // Cairo's clips can only be narrowed, so they are set between the save and the restore,
        // which takes them off again.
        applyClips(cr);
        PangoLayout* layout = layoutOf(text, *font);
        double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
        // The baseline lies the font's descent above the bottom of the box, and pango draws from
        // the top of its layout. For a box from 100 to 120, a descent of 5 and a layout baseline
        // of 16, the baseline is at 115 and the layout starts at 99.
        double baselineY = box.y + box.height - font->metrics.descent;
        setColour(cr, colour);
        cairo_move_to(cr, box.x, baselineY - baseline);
        pango_cairo_show_layout(cr, layout);
        unknownGlyphs_ += pango_layout_get_unknown_glyphs_count(layout);
        int inkWidth = 0;
        // This is the logical width, which counts white space. As spaces are drawn as texts too, a
        // line under several words runs on between them.
        pango_layout_get_size(layout, &inkWidth, nullptr);
        g_object_unref(layout);
        double width = inkWidth / double(PANGO_SCALE);
        double thickness = font->underlineThickness;
        auto line = [&](double y) {
            cairo_rectangle(cr, box.x, y, width, thickness);
            cairo_fill(cr);
        };
        if (font->decoration & litehtml::font_decoration_underline) {
            line(baselineY + thickness);
        }
        if (font->decoration & litehtml::font_decoration_linethrough) {
            // Centred half an x-height above the baseline: with an x-height of 8 and a thickness
            // of 1 the line runs from 4.5 to 3.5 pixels above it.
            line(baselineY - font->metrics.x_height / 2.0 - thickness / 2);
        }
        if (font->decoration & litehtml::font_decoration_overline) {
            line(box.y);
        }
        cairo_restore(cr);
    }

    // A line break where a text sits below the one before; spaces only between words of a line.
    void collect(const char* text, const litehtml::position& pos) {
        std::string_view word(text);
        // Small shifts within a line make no break. After a text at 100 with a height of 20, one
        // at 105 stays on the line and one at 110 starts a new one. A text further up, such as one
        // in the next table cell, makes no break either, nor does the first text of a pass.
        if (lastTextTop_ && pos.y >= *lastTextTop_ + std::max(1.0, lastTextHeight_ / 2)) {
            // Spaces left at the end of the line go before the break is added.
            while (!shown_->empty() && shown_->back() == ' ') {
                shown_->pop_back();
            }
            shown_->push_back('\n');
        }
        lastTextTop_ = pos.y;
        lastTextHeight_ = pos.height;
        bool blank = word.find_first_not_of(" \t\n\r") == std::string_view::npos;
        if (blank) {
            // A run of white space comes out as a single space, and none is put at the start of
            // the text or of a line.
            if (!shown_->empty() && shown_->back() != '\n' && shown_->back() != ' ') {
                shown_->push_back(' ');
            }
            return;
        }
        shown_->append(word);
    }

    // There are 96 pixels and 72 points to the inch, so 12 points make 16 pixels.
    int pt_to_px(int pt) const override { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }
    int get_default_font_size() const override { return static_cast<int>(kDefaultFontSize); }
    const litehtml::tchar_t* get_default_font_name() const override { return kViewPictureFontFamily; }

    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
        // Markers are left out of the collected text.
        if (shown_ || pastPaintBudget()) {
            return;
        }
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        Box box(marker.pos);
        cairo_save(cr);
        applyClips(cr);
        // A picture that could be decoded takes the place of the marker's own shape or number;
        // otherwise the marker type decides.
        if (auto image = imageOf(marker.image, marker.baseurl)) {
            paintImage(cr, *image, box);
            cairo_restore(cr);
            return;
        }
        setColour(cr, marker.color);
        switch (marker.marker_type) {
            case litehtml::list_style_type_none:
                break;
            case litehtml::list_style_type_circle:
                cairo_set_line_width(cr, std::max(1.0, box.width / 8));
                // The radius is drawn in so that the stroke stays inside the box: in a box 8 wide
                // the line is 1 thick on a radius of 3.4, reaching 3.9 of the 4 there are.
                cairo_arc(cr, box.x + box.width / 2, box.y + box.height / 2, box.width / 2 * 0.85, 0,
                          2 * M_PI);
                cairo_stroke(cr);
                break;
            case litehtml::list_style_type_square:
                cairo_rectangle(cr, box.x, box.y, box.width, box.height);
                cairo_fill(cr);
                break;
            case litehtml::list_style_type_disc:
                cairo_arc(cr, box.x + box.width / 2, box.y + box.height / 2, box.width / 2, 0, 2 * M_PI);
                cairo_fill(cr);
                break;
            default:
                // The other types are written out as text, by markerText.
                drawMarkerNumber(cr, marker, box);
                break;
        }
        cairo_restore(cr);
    }

    // Ordered lists' numbers end just left of the marker's box, on its line.
    void drawMarkerNumber(cairo_t* cr, const litehtml::list_marker& marker, const Box& box) {
        auto* font = reinterpret_cast<Font*>(marker.font);
        if (!font) {
            return;
        }
        std::string number = markerText(marker.marker_type, marker.index) + ".";
        PangoLayout* layout = layoutOf(number.c_str(), *font);
        int width = 0;
        pango_layout_get_size(layout, &width, nullptr);
        double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
        double baselineY = box.y + box.height;
        // Set flush with the right edge of the box, so longer numbers grow to the left: for a box
        // at 30 that is 8 wide, a number 20 wide starts at 18.
        cairo_move_to(cr, box.x + box.width - width / double(PANGO_SCALE), baselineY - baseline);
        pango_cairo_show_layout(cr, layout);
        unknownGlyphs_ += pango_layout_get_unknown_glyphs_count(layout);
        g_object_unref(layout);
    }

    static std::string markerText(litehtml::list_style_type type, int index) {
        switch (type) {
            case litehtml::list_style_type_lower_alpha:
            case litehtml::list_style_type_lower_latin:
            case litehtml::list_style_type_upper_alpha:
            case litehtml::list_style_type_upper_latin: {
                bool upper = type == litehtml::list_style_type_upper_alpha ||
                             type == litehtml::list_style_type_upper_latin;
                std::string letters;
                // Letters count without a zero, hence the 1 taken off at each step: 26 gives "z",
                // 27 gives "aa" and 28 gives "ab". An index of zero or less is taken as 1 and
                // gives "a".
                for (long n = std::max(1, index); n > 0; n = (n - 1) / 26) {
                    letters.insert(letters.begin(), static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26));
                }
                return letters;
            }
            case litehtml::list_style_type_lower_roman:
            case litehtml::list_style_type_upper_roman:
                // Roman numerals are written for 1 to 3999; other numbers come out in decimal
                // digits.
                if (index > 0 && index < 4000) {
                    static const std::pair<int, const char*> kNumerals[] = {
                        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
                    std::string roman;
                    int n = index;
                    // The values fall and include the subtractive pairs, so taking the largest
                    // that fits each time gives the usual form: 1994 goes by 1000, 900, 90 and 4
                    // to "mcmxciv".
                    for (const auto& [value, numeral] : kNumerals) {
                        for (; n >= value; n -= value) {
                            roman += numeral;
                        }
                    }
                    if (type == litehtml::list_style_type_upper_roman) {
                        for (char& c : roman) {
                            c = static_cast<char>(c - 'a' + 'A');
                        }
                    }
                    return roman;
                }
                return std::to_string(index);
            default:
                return std::to_string(index);
        }
    }

    // ---- images ----

    // Pictures written into the page itself; others would have to be fetched, and the page shows their
    // place empty.
    std::shared_ptr<UIImage> imageOf(const std::string& source, const char*) {
        if (source.empty()) {
            return nullptr;
        }
        // Pictures that could not be shown are kept too, as null, so their source is not decoded
        // again each time the page asks for it.
        auto known = images_.find(source);
        if (known != images_.end()) {
            return known->second;
        }
        // Decoding can take long and does not call back into the container, so the budget is
        // looked at before it.
        checkBudget();
        std::shared_ptr<UIImage> image;
        constexpr std::string_view kData = "data:";
        // Decoded only while even a picture of the most pixels would keep the page's within its bound.
        if (source.size() > kData.size() && sameCaseless(std::string_view(source).substr(0, 5), kData) &&
            picturePixels_ + kMostDecodedPixels <= kMostPagePicturePixels) {
            // Without a comma the whole source becomes the header, and the test for npos below
            // turns it away. The header must end in ";base64", as in "data:image/png;base64,";
            // data written in another way leaves the picture empty. The length is tested first so
            // that the subtraction cannot wrap round.
            size_t comma = source.find(',');
            std::string_view header = std::string_view(source).substr(0, comma);
            if (comma != std::string::npos && header.size() >= 7 &&
                sameCaseless(header.substr(header.size() - 7), ";base64")) {
                image = decodeImageData(
                    base64Decode(std::string_view(source).substr(comma + 1)).value_or(std::string()), 1);
            }
            if (image) {
                // Widened before multiplying, so that the product is not cut to the range of int.
                // The sum counts each distinct source once, as later uses come from the cache.
                picturePixels_ += static_cast<std::uint64_t>(image->pixelWidth()) *
                                  static_cast<std::uint64_t>(image->pixelHeight());
            }
        }
        images_.emplace(source, image);
        return image;
    }

    void load_image(const litehtml::tchar_t* source, const litehtml::tchar_t* base, bool) override {
        if (source) {
            // The result is not needed here: the call fills the cache, where the size and the
            // drawing find the picture.
            imageOf(source, base);
        }
    }

    void get_image_size(const litehtml::tchar_t* source, const litehtml::tchar_t* base,
                        litehtml::size& size) override {
        auto image = source ? imageOf(source, base) : nullptr;
        // One pixel of the picture counts as one pixel of the page, and a picture that is not
        // there measures 0 by 0.
        size.width = image ? image->pixelWidth() : 0;
        size.height = image ? image->pixelHeight() : 0;
    }

    static void paintImage(cairo_t* cr, const UIImage& image, const Box& box) {
        cairo_surface_t* surface = newPictureSurfaceOfImage(image);
        if (!surface) {
            return;
        }
        cairo_save(cr);
        // The clip keeps the picture to its box, as the padded source below would otherwise colour
        // everything around it. A picture 200 pixels wide in a box of 50 is scaled by 0.25.
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
        cairo_clip(cr);
        cairo_translate(cr, box.x, box.y);
        cairo_scale(cr, box.width / image.pixelWidth(), box.height / image.pixelHeight());
        cairo_set_source_surface(cr, surface, 0, 0);
        // Sampling past the picture's edge then takes the edge pixel's colour instead of
        // transparency, which would blur the border of a scaled picture.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(surface);
    }

    // ---- boxes ----

    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& background) override {
        if (shown_ || pastPaintBudget()) {
            return;
        }
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        cairo_save(cr);
        applyClips(cr);
        // The root's background covers the whole viewport, however short the page.
        Box clipBox(background.is_root ? viewport_ : background.clip_box);
        // With a viewport 600 high, a page of 200 is painted to 600 and one of 1500 to 1500.
        if (background.is_root) {
            clipBox.height = std::max(clipBox.height, Box(background.clip_box).height);
        }
        roundedBoxPath(cr, clipBox, background.border_radius);
        // The rounded clip holds for the colour and for the picture painted over it.
        cairo_clip(cr);
        if (background.color.alpha > 0) {
            setColour(cr, background.color);
            cairo_paint(cr);
        }
        if (auto image = imageOf(background.image, background.baseurl.c_str())) {
            paintBackgroundImage(cr, *image, background);
        }
        cairo_restore(cr);
    }

    static void paintBackgroundImage(cairo_t* cr, const UIImage& image,
                                     const litehtml::background_paint& bg) {
        cairo_surface_t* surface = newPictureSurfaceOfImage(image);
        if (!surface || bg.image_size.width <= 0 || bg.image_size.height <= 0) {
            if (surface) {
                cairo_surface_destroy(surface);
            }
            return;
        }
        double x = bg.position_x, y = bg.position_y;
        double width = bg.image_size.width, height = bg.image_size.height;
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
        cairo_matrix_t matrix;
        // A pattern's matrix leads from the canvas to the picture, the reverse of a drawing
        // transform. For a picture 200 pixels wide shown 50 wide at x = 10, the scale is 4, and
        // the canvas point 35 reads the picture's pixel at (35 - 10) * 4 = 100.
        cairo_matrix_init_scale(&matrix, image.pixelWidth() / width, image.pixelHeight() / height);
        cairo_matrix_translate(&matrix, -x, -y);
        cairo_pattern_set_matrix(pattern, &matrix);
        bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                       bg.repeat == litehtml::background_repeat_repeat_x;
        bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                       bg.repeat == litehtml::background_repeat_repeat_y;
        // Padded, not left transparent: a picture scaled up would fade out towards its edges.
        cairo_pattern_set_extend(pattern, repeatX || repeatY ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        Box clipBox(bg.clip_box);
        // Cairo repeats a pattern in both directions or in neither. Where the page repeats along
        // one axis, the rectangle is held to a single tile on the other.
        cairo_rectangle(cr, repeatX ? clipBox.x : x, repeatY ? clipBox.y : y, repeatX ? clipBox.width : width,
                        repeatY ? clipBox.height : height);
        cairo_clip(cr);
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(surface);
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                      const litehtml::position& draw_pos, bool) override {
        if (shown_ || pastPaintBudget()) {
            return;
        }
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        cairo_save(cr);
        applyClips(cr);
        Box box(draw_pos);
        // A side that passes this test is filled solid, whatever its style.
        auto shows = [](const litehtml::border& side) {
            return side.width > 0 && side.style != litehtml::border_style_none &&
                   side.style != litehtml::border_style_hidden && side.color.alpha > 0;
        };
        auto width = [&](const litehtml::border& side) {
            // A side that is not shown counts as 0 wide, so the sides next to it run square to the
            // edge of the box instead of ending in a slant.
            return shows(side) ? std::min<double>(side.width, std::max(box.width, box.height)) : 0.0;
        };
        double left = width(borders.left), top = width(borders.top);
        double right = width(borders.right), bottom = width(borders.bottom);
        // The ring between the border box and the padding box, one side at a time as a trapezoid, so
        // that sides of different colours meet on the diagonal of their corner.
        roundedBoxPath(cr, box, borders.radius);
        cairo_clip(cr);
        double x0 = box.x, y0 = box.y, x1 = box.x + box.width, y1 = box.y + box.height;
        auto side = [&](const litehtml::border& border,
                        std::initializer_list<std::pair<double, double>> points) {
            if (!shows(border)) {
                return;
            }
            bool first = true;
            for (const auto& [px, py] : points) {
                first ? cairo_move_to(cr, px, py) : cairo_line_to(cr, px, py);
                first = false;
            }
            cairo_close_path(cr);
            setColour(cr, border.color);
            cairo_fill(cr);
        };
        // Each side's corners are shared with its neighbours. With a left border of 4 and a top
        // border of 2, the top and left sides both have the edge from (x0, y0) to (x0 + 4, y0 +
        // 2).
        side(borders.top, {{x0, y0}, {x1, y0}, {x1 - right, y0 + top}, {x0 + left, y0 + top}});
        side(borders.right, {{x1, y0}, {x1, y1}, {x1 - right, y1 - bottom}, {x1 - right, y0 + top}});
        side(borders.bottom, {{x1, y1}, {x0, y1}, {x0 + left, y1 - bottom}, {x1 - right, y1 - bottom}});
        side(borders.left, {{x0, y1}, {x0, y0}, {x0 + left, y0 + top}, {x0 + left, y1 - bottom}});
        cairo_restore(cr);
    }

    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool,
                  bool) override {
        // This call brings no canvas, so the clip is kept on a stack and set again by each drawing
        // call.
        clips_.emplace_back(pos, radius);
    }
    void del_clip() override {
        if (!clips_.empty()) {
            clips_.pop_back();
        }
    }
    // The clips intersect, so what is drawn lies inside all those open. The caller must have saved
    // the canvas, as nothing here takes them off again.
    void applyClips(cairo_t* cr) {
        for (const auto& [pos, radius] : clips_) {
            roundedBoxPath(cr, Box(pos), radius);
            cairo_clip(cr);
        }
    }

    void get_client_rect(litehtml::position& client) const override { client = viewport_; }

    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        // Media queries are answered from the size of the view the page is laid out for, the
        // device being taken as just as large.
        media.width = media.device_width = viewport_.width;
        media.height = media.device_height = viewport_.height;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        // In dots per inch of the picture made: a picture scale of 2 would give 192.
        media.resolution = static_cast<int>(96 * kViewPictureScale);
    }

    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "zh";
        culture = "CN";
    }

    void transform_text(litehtml::tstring& text, litehtml::text_transform transform) override {
        gchar* changed = nullptr;
        if (transform == litehtml::text_transform_uppercase) {
            changed = g_utf8_strup(text.c_str(), -1);
        } else if (transform == litehtml::text_transform_lowercase) {
            changed = g_utf8_strdown(text.c_str(), -1);
        } else if (transform == litehtml::text_transform_capitalize && !text.empty()) {
            // Gives -1 for bytes that are not UTF-8 and -2 for a character cut short; the text is
            // then left as it is.
            gunichar first = g_utf8_get_char_validated(text.c_str(), -1);
            if (first != static_cast<gunichar>(-1) && first != static_cast<gunichar>(-2)) {
                // g_unichar_to_utf8 writes up to 6 bytes and no terminator, so the zeros end the
                // string. The rest is taken from the second character on, not the second byte: for
                // "élan" the first 2 bytes are replaced.
                char upper[8] = {};
                g_unichar_to_utf8(g_unichar_totitle(first), upper);
                text =
                    upper + text.substr(static_cast<size_t>(g_utf8_next_char(text.c_str()) - text.c_str()));
            }
        }
        if (changed) {
            // The GLib functions return a string of their own, which has to be freed once copied.
            text = changed;
            g_free(changed);
        }
    }

    // Style sheets elsewhere would have to be fetched: the page shows with its own styles only.
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t* base) override {
        if (base) {
            base_ = base;
        }
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        // Null leaves the making of the element to litehtml, for all tags.
        return nullptr;
    }

  private:
    // Made in the constructor and owned here; fonts are measured and layouts made with it.
    PangoContext* text_;
    litehtml::context context_;
    std::string html_;
    std::string base_;
    bool parsed_ = false;
    litehtml::document::ptr document_;
    // The width the document was last rendered to, -1 before the first time.
    int laidOutWidth_ = -1;
    litehtml::position viewport_;
    std::vector<std::pair<litehtml::position, litehtml::border_radiuses>> clips_;
    std::unordered_map<std::string, std::shared_ptr<UIImage>> images_;
    std::uint64_t picturePixels_ = 0;
    // Null once the layout is done, after which checkBudget lets everything pass.
    std::shared_ptr<const std::atomic<bool>> stop_;
    // A reading of threadSeconds, with a meaning just on the thread that called setBudget.
    double layoutEnd_ = 0;
    std::chrono::steady_clock::time_point paintEnd_;
    int unknownGlyphs_ = 0;
    std::string* shown_ = nullptr;
    // Empty until a pass has met its first text, so that the text does not begin with a line
    // break.
    std::optional<double> lastTextTop_;
    double lastTextHeight_ = 0;
};

// The threads pages are laid out on. Those still running when the process ends are stopped and waited
// for: they read the layout library's tables, which end with the process's statics (made before this, so
// ended after). A stopped layout ends at its next call into the container, and the bounds of its page
// keep what lies between those calls short.
class LayoutThreads {
  public:
    static LayoutThreads& shared() {
        static LayoutThreads threads;
        return threads;
    }
    void start(std::function<void()> work, std::shared_ptr<std::atomic<bool>> stop) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Threads that have ended are joined and dropped whenever a new one starts, so the list
        // does not grow with the number of layouts. A std::thread destroyed without being joined
        // would end the process; `ended` is set as the thread's last step, so the join here is
        // short.
        std::erase_if(running_, [](Running& each) {
            if (!each.ended->load()) {
                return false;
            }
            each.thread.join();
            return true;
        });
        auto ended = std::make_shared<std::atomic<bool>>(false);
        running_.push_back({std::thread([work = std::move(work), ended] {
                                work();
                                ended->store(true);
                            }),
                            ended, std::move(stop)});
    }
    ~LayoutThreads() {
        // All are told to stop before the first is waited for, so they wind down together. A
        // layout may also be waiting for the one before it, which has to be stopping too.
        for (Running& each : running_) {
            each.stop->store(true);
        }
        for (Running& each : running_) {
            each.thread.join();
        }
    }

  private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
        std::shared_ptr<std::atomic<bool>> stop;
    };
    std::mutex mutex_;
    std::vector<Running> running_;
};

// One layout of the page to one width, made on a thread of its own. The thread owns the container until
// `finished`; from then on only the main thread reads it (null when the layout gave up).
struct PageRendering::Layout {
    int width = 0;
    // Shared by the container's budget, the list of threads and stopLayout, and held apart from
    // the layout, so it can be set without the mutex.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // Guards `finished`, `waitedFor` and `container`, which the layout's thread and the asking
    // thread both touch.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // A picture or reading gave up waiting: the view hears when the layout is there.
    bool waitedFor = false;
    std::unique_ptr<Container> container;

    void waitUntilFinished() {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested under the lock, so a layout that finished earlier does not leave
        // the caller waiting.
        done.wait(lock, [this] { return finished; });
    }
};

PageRendering::PageRendering() = default;

PageRendering::~PageRendering() {
    // Tells the thread to stop but does not wait for it: the thread holds its own share of the
    // Layout and copies of the page, and has no pointer to this object.
    stopLayout();
}

void PageRendering::stopLayout() {
    // The stopped layout is kept for the next one to wait for. Without a current layout, one
    // stopped earlier stays in place, as when a second page is set before the first was asked for.
    if (layout_) {
        layout_->stop->store(true);
        stopped_ = std::move(layout_);
    }
}

void PageRendering::setPage(std::string html, std::string base) {
    // Nothing is laid out yet: the next paint or shownText starts the layout of the new page.
    html_ = std::move(html);
    base_ = std::move(base);
    stopLayout();
    ++generation_;
}

std::uint64_t PageRendering::generation() const {
    bool finished = false;
    if (layout_) {
        std::lock_guard<std::mutex> lock(layout_->mutex);
        finished = layout_->finished;
    }
    // Even while the layout is missing or running and odd once it has finished: the third page
    // gives 6, then 7. A caller comparing numbers so sees both a new page and the arrival of its
    // layout.
    return generation_ * 2 + (finished ? 1 : 0);
}

PageRendering::Container* PageRendering::laidOut(double width, double height) {
    int points = static_cast<int>(std::clamp(width, 0.0, kMostExtent));
    // Another height alone does not start a layout, since the page is laid out to a width. A
    // layout that gave up is kept as well, so it is not tried again until the page or the width
    // changes.
    if (!layout_ || layout_->width != points) {
        stopLayout();
        layout_ = std::make_shared<Layout>();
        layout_->width = points;
        // The container is made on the layout's thread: its text context then uses that thread's fonts,
        // which the main thread's drawing never touches at the same time. It starts once the layout
        // before it, stopped, has ended.
        LayoutThreads::shared().start(
            [layout = layout_, before = std::move(stopped_), html = html_, base = base_, width, height,
             late = whenLaidOutLate]() mutable {
                // Stopped layouts end soon, and waiting keeps the layouts of one page view from
                // running side by side.
                if (before) {
                    before->waitUntilFinished();
                    before.reset();
                }
                auto container = std::make_unique<Container>();
                // Called on this thread, whose processor time the budget is counted in; the time
                // spent waiting above costs nearly nothing of it.
                container->setBudget(layout->stop, kLayoutBudget * kBuildSlowness);
                try {
                    container->setPage(html, base);
                    container->laidOut(width, height);
                    // From here on the container is used by the asking thread, where a
                    // LayoutGaveUp would not be caught.
                    container->setBudget(nullptr, 0);
                } catch (const LayoutGaveUp&) {
                    // A layout left halfway is of no use for drawing, so nothing is handed over,
                    // and the layout still counts as finished.
                    container.reset();
                }
                bool heard = false;
                {
                    // The container, `finished` and the look at `waitedFor` go under one lock. A
                    // waiter has then either set `waitedFor` before this and is told later, or
                    // finds the layout finished, so no late layout goes unannounced. A layout
                    // stopped in the meantime is not announced.
                    std::lock_guard<std::mutex> lock(layout->mutex);
                    layout->container = std::move(container);
                    layout->finished = true;
                    heard = layout->waitedFor && !layout->stop->load();
                }
                layout->done.notify_all();
                if (heard && late) {
                    // Posted rather than called, so that it runs on the main thread's run loop.
                    RunLoop::main().post(late);
                }
            },
            layout_->stop);
    }
    std::unique_lock<std::mutex> lock(layout_->mutex);
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::microseconds(static_cast<std::int64_t>(kLayoutDeadline * 1e6));
    // Returns at once for a layout that is ready. Past the deadline the caller goes on without the
    // page, and the layout runs on to be used by a later call.
    if (!layout_->done.wait_until(lock, deadline, [this] { return layout_->finished; })) {
        layout_->waitedFor = true;
        return nullptr;
    }
    // The container still belongs to the layout, so the pointer is good until the page is set
    // again or another width is asked for. It is null if the layout gave up.
    return layout_->container.get();
}

int PageRendering::paint(cairo_t* canvas, double width, double height) {
    Container* container = laidOut(width, height);
    // Without a layout nothing is drawn and the count of missing glyphs is 0, the same as for a
    // page drawn in full; generation tells whether a layout has finished.
    return container ? container->paint(canvas, width, height) : 0;
}

std::string PageRendering::shownText(double width, double height) {
    Container* container = laidOut(width, height);
    // An empty string can mean a page without text, a layout still running or one that gave up.
    return container ? container->shownText(width, height) : std::string();
}
