/*
 * Loads HTML from a local DevServer into a PageWebView, draws the view tree into an image with
 * drawViewHierarchy, and checks single pixels or the text the view reports as shown. The fixture's
 * show() gives each page its own path and returns once the delegate has counted the end of the
 * load, so tests draw only after that. Laying out a heavy page may outlast one drawing; such tests
 * draw once, then run the main loop until the expected text turns up. Positions are given in
 * points, and the pixel helpers convert them with the image's own scale.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/draw/ViewDrawing.h"
#include "platform/webview/PageBounds.h"
#include "platform/webview/PageRendering.h"
#include "platform/webview/PageWebView.h"

namespace {

// Counts finishes and failures alike, so a wait on the counter also ends when a load fails.
// Telling the two apart is left to the HTML comparison in show().
class LoadEnd : public PageWebViewDelegate {
  public:
    int ended = 0;
    void webViewDidFinishLoad(PageWebView&) override { ++ended; }
    void didFailLoadWithError(PageWebView&, const Error&) override { ++ended; }
};

struct Colour {
    int r, g, b;
};

// Compares each channel on its own, limits included: with a slack of 24, white takes in channel
// values from 231 to 255. Alpha has to be exactly 255, so a see-through pixel never matches,
// whatever its colour.
bool near(const RGBA& pixel, Colour colour, int slack = 40) {
    return std::abs(pixel.r - colour.r) <= slack && std::abs(pixel.g - colour.g) <= slack &&
           std::abs(pixel.b - colour.b) <= slack && pixel.a == 255;
}

// The rows (in points) that hold pixels of `colour`: [first, last], or {-1, -1} when none does.
std::pair<double, double> rowsOf(const UIImage& image, Colour colour) {
    // Stays -1 until a row matches, which is how an image without the colour is told from one with
    // it in row 0.
    int first = -1, last = -1;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            // A slack tighter than the default leaves out the blended edges of glyphs, so a row
            // counts only when it holds nearly pure colour.
            if (near(image.pixels()[static_cast<size_t>(y) * image.pixelWidth() + x], colour, 24)) {
                first = first < 0 ? y : first;
                last = y;
                // One matching pixel settles the row. This leaves the column loop only, so later
                // rows can still move `last` down.
                break;
            }
        }
    }
    // A double, so that the division keeps half points: at scale 2, row 61 is 30.5. The -1 for
    // "none" is passed on unscaled.
    double scale = image.scale();
    return {first < 0 ? -1 : first / scale, last < 0 ? -1 : last / scale};
}

// Takes points and returns a reference into the image's pixels, so the image must outlive its use
// and the point must lie inside it. At scale 2 in an image 640 pixels wide, (310, 230) is column
// 620 of row 460, index 460 * 640 + 620 = 295020.
const RGBA& pixelAt(const UIImage& image, double x, double y) {
    int px = static_cast<int>(x * image.scale()), py = static_cast<int>(y * image.scale());
    return image.pixels()[static_cast<size_t>(py) * image.pixelWidth() + px];
}

std::string copies(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// A picture of `side` x `side` pixels of one colour, as a data address of its PNG bytes.
std::string pictureAddress(int side, Colour colour) {
    // This format has no alpha, so the picture is opaque and its colour reaches the page
    // unblended.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string png;
    // Cairo hands over the PNG in pieces, and the callback appends each to the string passed as
    // its closure. The lambda captures nothing, which lets it convert to the plain function
    // pointer cairo takes.
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    // The order matters: a character's position in this string is the six-bit value it stands for.
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string address = "data:image/png;base64,";
    // Every three bytes form 24 bits, written as four digits of six bits from the top down. Bytes
    // missing from the last group count as zero bits.
    for (size_t at = 0; at < png.size(); at += 3) {
        unsigned bits = static_cast<unsigned char>(png[at]) << 16;
        bits |= at + 1 < png.size() ? static_cast<unsigned char>(png[at + 1]) << 8 : 0;
        bits |= at + 2 < png.size() ? static_cast<unsigned char>(png[at + 2]) : 0;
        for (size_t digit = 0; digit < 4; ++digit) {
            // A group with n bytes left gives n + 1 real digits and is padded with '='. With 4
            // bytes in all, the second group starts at 3: digits 0 and 1 pass (3 and 4 <= 4),
            // digits 2 and 3 become '='.
            address += at + digit <= png.size() ? kDigits[(bits >> (18 - 6 * digit)) & 63] : '=';
        }
    }
    return address;
}

// Gives each test a running server, a view of 320 x 240 points and a load counter. The counter is
// also owned here, so it lives through the whole test and the view's teardown.
class PageWebViewDrawingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // show() and the tests wait by running this loop on the test's own thread, so it is bound
        // before anything is loaded.
        RunLoop::main().bindToCurrentThread();
        ASSERT_TRUE(server.start());
        view = std::make_shared<PageWebView>(CGRectMake(0, 0, 320, 240));
        view->delegate = loads;
    }
    void TearDown() override {
        // The view is released while the server and the loop it works with are still there.
        view.reset();
        server.stop();
        RunLoop::main().reset();
    }

    // Serves `html` and loads it into the view.
    void show(const std::string& html) {
        DevServer::Override page;
        page.body = html;
        page.contentType = "text/html; charset=utf-8";
        // A new path for every call, "/page1.html", then "/page2.html", so a test that shows
        // several pages never replaces one already served.
        std::string path = "/page" + std::to_string(++pages) + ".html";
        server.setOverride(path, page);
        // Read before the request goes out, so even an end told at once is counted. Comparing with
        // this value rather than zero lets one test call show() many times.
        int before = loads->ended;
        view->loadRequest(URLRequest(*URL::URLWithString(server.baseURL() + path)));
        // A failed ASSERT leaves only show(); the calling test carries on with its next statement.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return loads->ended > before; }, 60));
        // The counter also rises on a failure, so this is what proves that the page now held is
        // the one just served.
        ASSERT_EQ(view->HTML(), html);
    }

    DevServer server;
    PageWebViewPtr view;
    std::shared_ptr<LoadEnd> loads = std::make_shared<LoadEnd>();
    int pages = 0;
};

TEST_F(PageWebViewDrawingTest, DrawsThePageTextInItsColoursWhereTheLayoutPutsIt) {
    // White, yellow and blue differ by far more than the slack in at least one channel, so each
    // search for rows finds its own text and nothing else.
    show(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
        "body { background: #2040a0; margin: 0 } h1 { color: #ffffff; margin: 0; font-size: 32px }"
        "p { color: #ffff00; margin: 0; padding-top: 20px; font-size: 16px }</style></head>"
        "<body><h1>长歌 第1集</h1><p>远山的星火 <b>照亮</b>归途</p></body></html>");
    ViewPicture picture = drawViewHierarchy(*view);
    const UIImage& image = *picture.image;
    EXPECT_EQ(picture.unknownGlyphs, 0) << "the CJK font has every glyph";
    // This point is to the right of the short lines and below both of them, so only the background
    // can colour it.
    EXPECT_TRUE(near(pixelAt(image, 310, 230), {0x20, 0x40, 0xa0}, 2))
        << "the body's background fills the view below the page";
    auto heading = rowsOf(image, {255, 255, 255});
    auto paragraph = rowsOf(image, {255, 255, 0});
    ASSERT_GE(heading.first, 0) << "the heading is drawn";
    ASSERT_GE(paragraph.first, 0) << "the paragraph is drawn";
    // A 32-point line from the top, then 20 points of padding and a 16-point line.
    EXPECT_LT(heading.first, 12);
    // The limits are loose because glyphs fill just a part of their line, and how much depends on
    // the font.
    EXPECT_GT(heading.second, 20);
    EXPECT_LT(heading.second, 48);
    // The gap is measured between drawn rows, not line boxes, so it is held to 15 points instead
    // of the exact 20 of padding.
    EXPECT_GT(paragraph.first, heading.second + 15) << "the paragraph lies under the padding";
    EXPECT_LT(paragraph.second, 100);
    // The two blocks are parted by a newline, while the inline <b> adds no break and the space
    // before it is kept.
    EXPECT_EQ(view->shownPageText(), "长歌 第1集\n远山的星火 照亮归途");
}

TEST_F(PageWebViewDrawingTest, DrawsPicturesWrittenIntoThePageAtTheirLaidOutSize) {
    // Two red pixels as PNG.
    show(
        "<body style=\"margin:0\"><img width=\"40\" height=\"20\" src=\"data:image/png;base64,"
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4z8AARAAI/gH/xp559wAAAABJRU5ErkJggg==\">"
        "<img width=\"30\" height=\"20\" src=\"data:image/png;base64,bm90IGEgcGljdHVyZQ==\"></body>");
    auto image = drawViewHierarchy(*view).image;
    // This point and the next lie just inside opposite corners of the 40 x 20 box, so the picture
    // has to be stretched over all of it. No slack is given: scaling must not blend its edges with
    // the page.
    EXPECT_TRUE(near(pixelAt(*image, 2, 2), {255, 0, 0}, 0));
    EXPECT_TRUE(near(pixelAt(*image, 37, 17), {255, 0, 0}, 0));
    // The tags have no space between them, so the second picture's box starts at x = 40. This
    // point and the next are both inside that 30-point box and have to stay white.
    EXPECT_TRUE(near(pixelAt(*image, 43, 10), {255, 255, 255}, 0)) << "the picture ends at its width";
    EXPECT_TRUE(near(pixelAt(*image, 55, 10), {255, 255, 255}, 0))
        << "bytes that are no picture show nothing";
}

TEST_F(PageWebViewDrawingTest, IsOpaqueOverTheViewUnderIt) {
    auto under = std::make_shared<UIView>(CGRectMake(0, 0, 400, 300));
    under->setBackgroundColor(std::make_shared<UIColor>(1, 0, 0));
    // Covers x from 40 to 360 and y from 30 to 270 of the parent, which leaves a red border around
    // the web view to check against.
    view->setFrame(CGRectMake(40, 30, 320, 240));
    under->addSubview(view);
    // Drawn before any load, so the white in the middle comes from the view itself and not from a
    // page.
    auto blank = drawViewHierarchy(*under).image;
    EXPECT_TRUE(near(pixelAt(*blank, 200, 150), {255, 255, 255}, 0)) << "a web view before its first page";
    show("<p>只有文字</p>");
    auto shown = drawViewHierarchy(*under).image;
    EXPECT_TRUE(near(pixelAt(*shown, 200, 150), {255, 255, 255}, 0)) << "a page without a background";
    EXPECT_TRUE(near(pixelAt(*shown, 20, 150), {255, 0, 0}, 0)) << "beside the web view";
    // The view's top edge is at 30 in the parent, so text drawn from the parent's origin by
    // mistake would show up in a smaller row.
    EXPECT_GE(rowsOf(*shown, {0, 0, 0}).first, 30) << "the text is drawn, inside the web view";
}

TEST_F(PageWebViewDrawingTest, AHostilePageDrawsWithinTheViewWithoutCrashing) {
    auto under = std::make_shared<UIView>(CGRectMake(0, 0, 400, 300));
    under->setBackgroundColor(std::make_shared<UIColor>(0, 1, 0));
    view->setFrame(CGRectMake(40, 30, 320, 240));
    under->addSubview(view);
    // 40,000 elements, each inside the one before and none closed: a walk that recurses once per
    // level would need as deep a stack.
    std::string deep;
    for (int i = 0; i < 20000; ++i) {
        deep += "<div><span>";
    }
    std::string tables;
    for (int i = 0; i < 5000; ++i) {
        tables += "<table><tr><td><ul><li>";
    }
    std::string cells = "<math>";
    for (int i = 0; i < 30; ++i) {
        cells += "<td><div style=\"display:table-cell\">";
    }
    // <b> and <i> are formatting elements, which an HTML parser opens again in later paragraphs
    // when they were left unclosed, so the tree outgrows the markup.
    std::string unclosed;
    for (int i = 0; i < 5000; ++i) {
        unclosed += "<b><i><section><li><p>";
    }
    for (const std::string& html :
         {deep + "深", tables + "表", cells + "格", unclosed + "开",
          std::string("<body style=\"background:#000080\"><div style=\"width:99999999px;height:99999999px;"
                      "margin:-99999999px;border:99999999px solid red;font-size:99999999px;"
                      "padding:2147483647px;border-radius:99999999px\">巨大 text</div>"
                      "<p style=\"font-size:-5px;letter-spacing:99999px;line-height:99999999\">") +
              std::string(200000, 'W') + "</p><ol start=\"2147483647\"><li>a<li>b</ol></body>"}) {
        SCOPED_TRACE(html.substr(0, 40));
        show(html);
        auto picture = drawViewHierarchy(*under).image;
        // 400 points at scale 2. An ASSERT, because the pixel reads below rely on an image of the
        // full size.
        ASSERT_EQ(picture->pixelWidth(), 800);
        // One point in each strip around the view: left of 40, right of 360, above 30 and below
        // 270. Exact green shows that the page's huge sizes and negative margins were clipped to
        // the view.
        for (auto [x, y] : {std::pair{20.0, 150.0}, {390.0, 150.0}, {200.0, 10.0}, {200.0, 290.0}}) {
            EXPECT_TRUE(near(pixelAt(*picture, x, y), {0, 255, 0}, 0))
                << "nothing drawn outside at " << x << "," << y;
        }
        // Called for its own sake: collecting the text of such a tree has to return as well,
        // whatever it finds.
        view->shownPageText();
    }
}

TEST_F(PageWebViewDrawingTest, PagesThatWouldTakeMinutesOrGigabytesShowInAMoment) {
    auto repeated = [](const std::string& text, int times) {
        std::string all;
        for (int i = 0; i < times; ++i) {
            all += text;
        }
        return all;
    };
    // All 50,000 names differ. A parser that looks for duplicates by comparing each name with
    // those before it would make about 1.25 billion comparisons.
    std::string attributes = "<p";
    for (int i = 0; i < 50000; ++i) {
        attributes += " a" + std::to_string(i) + "=1";
    }
    struct Page {
        std::string html;
        const char* shows;
    };
    // The selectors starting with .x match nothing, as no element has that class, yet a plain
    // matcher tries every chain of ancestors or siblings before giving up. In the last two pages
    // the text looked for comes before the costly part, so nothing is claimed about what becomes
    // of that part.
    const std::vector<Page> pages{
        {"<table><tr><td colspan=1000000000>跨</td></tr></table>", "跨"},
        {"<style>.x div div div{color:red}</style>" + repeated("<div>", 250) + "深", "深"},
        {"<style>.x~p~p~p{color:red}</style>" + repeated("<p>段", 300), "段"},
        {"<style>" + repeated("p{color:red}", 100000) + "</style>" + repeated("<p>段", 100), "段"},
        {"<style>p" + repeated(":not(", 10000) + "a" + repeated(")", 10000) + "{color:red}</style><p>段",
         "段"},
        {"<style>" + repeated("@media screen{", 10000) + "p{color:red}" + repeated("}", 10000) +
             "</style><p>段",
         "段"},
        {"<p>前</p>" + attributes + ">段</p>", "前"},
        {"<p>前</p><p>" + std::string(3 << 20, 'w') + "</p>", "前"},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.html.substr(0, 60));
        show(page.html);
        auto picture = drawViewHierarchy(*view).image;
        // 320 points at scale 2: the drawing yields a full-size picture whether or not the layout
        // is done by then.
        ASSERT_EQ(picture->pixelWidth(), 640);
        // Each took minutes or gigabytes; bounded, it is laid out within the layout's budget, past which
        // the page would show blank.
        EXPECT_TRUE(RunLoop::main().runUntil(
            [&] { return view->shownPageText().find(page.shows) != std::string::npos; }, 60));
    }
}

TEST_F(PageWebViewDrawingTest, PagesOfWhatTheParserMakesManyOfShowInAMoment) {
    // Forty nested divs are asked for, while the page using this rule nests thirty, so it can
    // never match and every attempt ends in failure.
    const std::string chain = copies("div ", 40) + "{color:red}";
    // 250 spans nested and closed again. The page repeats this 190 times, 47,500 spans, which
    // stays under the 50,000 elements a page may have.
    const std::string group = copies("<span>ab ", 250) + copies("</span>", 250);
    std::string copied = "<p>";
    // Each <b> has its own class because a parser limits how many identical formatting elements it
    // reopens. Left open when the paragraph ends, 200 of them reopened in 20,000 later paragraphs
    // would make 4 million elements.
    for (int i = 0; i < 200; ++i) {
        copied += "<b class=c" + std::to_string(i) + ">";
    }
    copied += "</p>";
    struct Page {
        std::string html;
        const char* shows;
    };
    const std::vector<Page> pages{
        {"<style>" + chain + "</style><style=\"x>" + copies("<div>", 30) + "深", "深"},
        {"<p>段</p><pre>" + std::string(3 << 20, '\n'), "段"},
        {"<p>段" + copies(" a", 1 << 20), "段"},
        {"<p>段" + copies(group, 190), "段"},
        {copies("<span>", 20) + "段" + copies(" ab", 100000), "段"},
        {"<p>段" + copied + copies("<p>x</p>", 20000), "段"},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.html.substr(0, 60));
        show(page.html);
        // The picture itself is not looked at; the check is on the text that shows once layout is
        // done.
        drawViewHierarchy(*view);
        // Each took seconds to minutes, or gigabytes; bounded, it is laid out within the layout's budget,
        // past which the page would show blank.
        EXPECT_TRUE(RunLoop::main().runUntil(
            [&] { return view->shownPageText().find(page.shows) != std::string::npos; }, 60));
    }
}

TEST_F(PageWebViewDrawingTest, APageOfFiftyThousandElementsShowsWholeAndOneMoreIsCut) {
    // The parser adds the html, head and body elements: 49,996 paragraphs and the last one, placed at the
    // top where the view shows it, make 50,000.
    for (auto [paragraphs, shown] : {std::pair{49996, true}, std::pair{49997, false}}) {
        SCOPED_TRACE(paragraphs);
        // A <p> closes the one before it, so the paragraphs are siblings and each adds exactly one
        // element.
        show(copies("<p>段", paragraphs) + "<p style=\"position:absolute;top:0\">末</p>");
        drawViewHierarchy(*view);
        // Waiting for the ordinary paragraphs first means that a missing last one was cut, not
        // merely still waiting for layout.
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return view->shownPageText().find("段") != std::string::npos; }, 120));
        EXPECT_EQ(view->shownPageText().find("末") != std::string::npos, shown);
    }
}

TEST_F(PageWebViewDrawingTest, PagesHeavyInAttributesOrStyleSheetsShowWithinTheirBounds) {
    // The names are numbered because a parser drops a repeated attribute, which would leave a tag
    // with just one.
    auto attributes = [](int count) {
        std::string all;
        for (int i = 0; i < count; ++i) {
            all += " a" + std::to_string(i) + "=1";
        }
        return all;
    };
    // The last paragraph shows at the top, where the view shows it, when the page is kept up to there and
    // its style sheet's last rule, which hides it, is not.
    const std::string last = "<p id=m style=\"position:absolute;top:0\">末</p>";
    const std::string hidesLast = "#m{display:none}</style>";
    // Each pair of attributes of a tag costs the parser a comparison: 128 tags of 256 make as many as the
    // bound allows.
    const std::string full = "<p" + attributes(256) + ">段</p>";
    std::string classNames;
    std::string classRules;
    for (int i = 0; i < 20000; ++i) {
        classNames += " c" + std::to_string(i);
    }
    for (int i = 0; i < 3000; ++i) {
        classRules += ".z" + std::to_string(i) + "{color:red}";
    }
    // The value holds no z, so a search for one would have to run to its end.
    const std::string longValue(1 << 20, 'v');
    // showsLast is false for two reasons: the page was cut before its last paragraph, or its style
    // sheet was read to the end and the final rule hid it. The page of comments is of the second
    // kind.
    struct Page {
        const char* what;
        std::string html;
        bool showsLast;
    };
    // A tag of 256 attributes has 256 * 255 / 2 = 32,640 pairs, so 128 of them make 4,177,920. The
    // end tag of 8000 attributes makes 31,996,000 by itself, and the 250 nested elements
    // 7,781,250, both past that sum.
    const std::vector<Page> pages{
        {"an end tag of 8000 attributes", "<p>段</p" + attributes(8000) + ">" + last, false},
        {"tags as many pairs of attributes make as the bound", copies(full, 128) + last, true},
        {"one more such tag", copies(full, 129) + last, false},
        {"250 nested elements of 250 attributes each",
         "<p>段</p>" + copies("<div" + attributes(250) + ">", 250) + "深" + last, false},
        {"a formatting element of 250 attributes copied into every paragraph",
         "<p>段<b" + attributes(250) + ">" + copies("<p>x", 1000) + last, false},
        {"class rules tried on twenty thousand class names",
         "<style>" + classRules + hidesLast + "<p class=\"" + classNames + "\">段</p>" + last, true},
        {"rules searching an attribute's value of a mebibyte",
         "<style>" + copies("b[title*=z]{color:red}", 6000) + hidesLast + "<p title=\"" + longValue +
             "\">段</p>" + last,
         true},
        {"a style sheet of a hundred thousand comments",
         "<style>" + copies("/**/", 100000) + hidesLast + "<p>段</p>" + last, false},
        {"twenty long attribute values",
         "<p" + copies(" t=\"" + std::string(50000, 'v') + "\"", 20) + ">段</p>" + last, true},
        {"twenty thousand declarations in a style attribute",
         "<p style=\"" + copies("color:red;", 20000) + "\">段</p>" + last, true},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.what);
        show(page.html);
        drawViewHierarchy(*view);
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return view->shownPageText().find("段") != std::string::npos; }, 120));
        // Compared both ways, so a bound that became looser fails the test just as one that became
        // tighter.
        EXPECT_EQ(view->shownPageText().find("末") != std::string::npos, page.showsLast);
    }
}

TEST_F(PageWebViewDrawingTest, APageDecodesPicturesUpToItsBoundOfPixelsAndShowsTheRestEmpty) {
    // Three pictures fit within the page's bound at 2048 pixels a side; at 4096 the third does not.
    for (auto [side, third] : {std::pair{2048, Colour{0, 0, 255}}, std::pair{4096, Colour{255, 255, 255}}}) {
        // Three pictures of 2048 a side hold 12,582,912 pixels. At 4096, two hold 33,554,432 and
        // three 50,331,648, so the test needs a bound between those last two.
        SCOPED_TRACE(side);
        const Colour blue{0, 0, 255};
        const bool fits = side == 2048;
        std::string page = "<body style=\"margin:0\">";
        // Laid side by side at 40 points each, so the samples at x = 20, 60 and 100 hit the middle
        // of the first, second and third. The third is the one that may not fit.
        for (Colour colour : {Colour{255, 0, 0}, Colour{0, 255, 0}, Colour{0, 0, 255}}) {
            page += "<img width=\"40\" height=\"40\" src=\"" + pictureAddress(side, colour) + "\">";
        }
        show(page + "</body>");
        std::shared_ptr<UIImage> picture;
        // A drawing that runs out of its time leaves the pictures it did not reach to the next one: on a
        // busy machine the first two may take several.
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                // Draws anew each time the loop tests the condition, since it is a further drawing
                // that takes up the pictures left over.
                picture = drawViewHierarchy(*view).image;
                // The third picture is waited for only where it fits; otherwise this would never
                // hold and the wait would run out.
                return near(pixelAt(*picture, 20, 20), {255, 0, 0}, 0) &&
                       near(pixelAt(*picture, 60, 20), {0, 255, 0}, 0) &&
                       (!fits || near(pixelAt(*picture, 100, 20), blue, 0));
            },
            60));
        // A picture past the bound stays empty however often the page is drawn.
        for (int drawing = 0; drawing < 3; ++drawing) {
            picture = drawViewHierarchy(*view).image;
        }
        EXPECT_TRUE(near(pixelAt(*picture, 100, 20), third, 0));
    }
}

TEST_F(PageWebViewDrawingTest, APageShownWhileTheOneBeforeIsLaidOutShowsInItsPlace) {
    // Seconds of layout, stopped once the next page is there (or ended before it, on a fast machine).
    show(copies("<p>段", 40000));
    drawViewHierarchy(*view);
    show("<p>第二页</p>");
    drawViewHierarchy(*view);
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return view->shownPageText().find("第二页") != std::string::npos; }, 60));
    // The second page's text does not contain this character, so finding it would mean the first
    // page's layout had replaced the newer page.
    EXPECT_EQ(view->shownPageText().find("段"), std::string::npos);
}

TEST_F(PageWebViewDrawingTest, APageLaidOutPastTheDeadlineShowsOnceItIsLaidOut) {
    // As many paragraphs as a page may hold: seconds of layout in the sanitized build.
    std::string page;
    // Follows the constant, so the page stays as large as allowed if the bound is changed.
    for (size_t i = 0; i < PageBounds::kMostElements; ++i) {
        page += "<p>段";
    }
    show(page);
    // Taken after show(), so the time spent loading is not held against the drawing.
    auto began = std::chrono::steady_clock::now();
    drawViewHierarchy(*view);
    // The picture waits for the layout until the deadline and no longer, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - began,
              std::chrono::duration<double>(PageRendering::kLayoutDeadline + 2));
    // The drawing that gave up must not end the layout: its result still has to arrive while the
    // loop runs.
    EXPECT_TRUE(
        RunLoop::main().runUntil([&] { return view->shownPageText().find("段") != std::string::npos; }, 120));
}

TEST_F(PageWebViewDrawingTest, AWindowShowingTheViewPicturesAnotherPageDifferently) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 240));
    window->setHidden(false);
    window->addSubview(view);
    show("<p>第一页</p>");
    auto first = windowFingerprint(*window);
    // The same page has to give the same fingerprint, or the difference checked after the next
    // page would prove nothing.
    EXPECT_EQ(windowFingerprint(*window), first);
    show("<p>第二页</p>");
    EXPECT_NE(windowFingerprint(*window), first) << "a new page is pictured again";
}

}  // namespace
