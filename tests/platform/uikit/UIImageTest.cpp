/*
 * Checks how pictures are found by name, drawn into bitmaps, animated and decoded from bytes. The
 * lookup tests run against a small bundle written to disk before each test, holding two picture
 * files and a manifest that mixes readable and unreadable entries. The drawing tests open an image
 * context, draw into the current context, take the image and only then end the context, after
 * which they read single pixels back. Those pixels are compared with exact values, so a change in
 * rounding or edge coverage fails here. The animation test moves a manual clock on the shared run
 * loop instead of waiting.
 */
#include "platform/uikit/UIImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIImageView.h"
#include "tests/support/TestSupport.h"

namespace {

// Gives each test its own bundle on disk. The main bundle is process-wide state, so it is
// installed in SetUp and taken away again in TearDown; otherwise a later test would look up names
// in this one's directory.
class UIImageNamed : public ::testing::Test {
  protected:
    void SetUp() override {
        auto dir = home.path() / "Resources";
        // The @2x suffix means two pixels per point, so 88 by 60 pixels must come back as a
        // picture of 44 by 30 points.
        testing_support::writeFile(dir / "play@2x.png", testing_support::pngPicture(88, 60));
        testing_support::writeFile(dir / "plain.png", testing_support::pngPicture(10, 12));
        // An entry is either a bare [width, height] array or an object with a size and art. The
        // entries named "bad ..." and "unknown field" each break a single rule, so a failure
        // points at that rule: a colour that is not hex, a glyph name with capitals and a space, a
        // surrogate code point, a field the reader does not know. "no size" has readable art but
        // nothing to give the picture its dimensions.
        testing_support::writeFile(dir / "ImageManifest.json", R"({"logo": [120, 40], "bad": "x",
            "back": {"size": [22, 22], "glyph": "arrow_back", "color": "#c5242b", "glyphSize": 18},
            "coded": {"size": [10, 10], "glyph": "U+E5C4", "color": "ffffff80", "glyphCentre": [4, 6]},
            "bubble": {"size": [40, 36], "fill": "#FFFFFF", "border": "#dddddd", "radius": 8,
                       "caps": [30, 18, 10, 20]},
            "logo qq": {"size": [60, 60], "fill": "12b7f5", "text": "QQ", "color": "#ffffff", "radius": 30},
            "bad colour": {"size": [12, 14], "glyph": "play_arrow", "color": "red"},
            "bad glyph": {"size": [12, 14], "glyph": "Play Arrow", "color": "#000000"},
            "bad code point": {"size": [12, 14], "glyph": "U+D800"},
            "unknown field": {"size": [12, 14], "shadow": "#000000"},
            "no size": {"glyph": "play_arrow", "color": "#000000"}})");
        Bundle::setMainBundle(std::make_shared<Bundle>(dir.string()));
    }
    void TearDown() override { Bundle::setMainBundle(nullptr); }
    // A member rather than a local of SetUp, because the directory has to last through the test
    // body. The fixture is destroyed after TearDown, so the bundle is unset before this goes.
    testing_support::TempHome home;
};

}  // namespace

TEST_F(UIImageNamed, PicksScaledFilesThenPlainFilesThenTheManifest) {
    struct Case {
        std::string name;
        bool found;
        CGSize size;
        double scale;
    };
    // One case for each way a lookup can end: a scaled file, a plain file, a manifest entry, a
    // manifest entry of the wrong type, and a name found nowhere. The size and scale of the last
    // two are fillers that are not compared.
    for (const Case& c :
         {Case{"play", true, {44, 30}, 2}, Case{"plain", true, {10, 12}, 1}, Case{"logo", true, {120, 40}, 2},
          Case{"bad", false, {}, 0}, Case{"missing", false, {}, 0}}) {
        auto image = UIImage::imageNamed(c.name);
        ASSERT_EQ(image != nullptr, c.found) << c.name;
        if (image) {
            EXPECT_EQ(image->size(), c.size) << c.name;
            EXPECT_EQ(image->scale(), c.scale) << c.name;
            EXPECT_EQ(image->name(), c.name);
        }
    }
}

// An entry written as an object keeps its size and says how to draw the picture; an entry whose art cannot
// be read keeps its size and is drawn as a picture without art.
TEST_F(UIImageNamed, ManifestEntriesCarryTheirArt) {
    struct Case {
        std::string name;
        CGSize size;
        std::optional<ImageArt> art;
        UIEdgeInsets caps;
    };
    // The manifest's "#c5242b" by channel: c5 is 197, 24 is 36 and 2b is 43, with full alpha
    // because six digits carry none.
    const RGBA red{197, 36, 43, 255};
    const RGBA white{255, 255, 255, 255};
    // An empty art means the picture has a size and nothing to draw. For "coded", the code point
    // U+E5C4 must arrive as its three UTF-8 bytes, and the last two digits of "ffffff80" are the
    // alpha, 128. The four caps of "bubble" are read in the order top, left, bottom, right.
    const Case cases[] = {
        {"logo", {120, 40}, std::nullopt, {}},
        {"back", {22, 22}, ImageArt{.glyph = "arrow_back", .color = red, .glyphSize = 18}, {}},
        {"coded",
         {10, 10},
         ImageArt{.glyph = "\xee\x97\x84", .color = {255, 255, 255, 128}, .glyphCentre = CGPointMake(4, 6)},
         {}},
        {"bubble",
         {40, 36},
         ImageArt{.fill = white, .border = RGBA{221, 221, 221, 255}, .cornerRadius = 8},
         UIEdgeInsetsMake(30, 18, 10, 20)},
        {"logo qq",
         {60, 60},
         ImageArt{.fill = RGBA{18, 183, 245, 255}, .cornerRadius = 30, .text = "QQ", .color = white},
         {}},
        {"bad colour", {12, 14}, std::nullopt, {}},
        {"bad glyph", {12, 14}, std::nullopt, {}},
        {"bad code point", {12, 14}, std::nullopt, {}},
        {"unknown field", {12, 14}, std::nullopt, {}},
    };
    // Capturing starts before the first lookup because the complaints about unreadable art are
    // written while the entries are looked up.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = UIImage::imageNamed(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size(), c.size);
        // Art is a description of what to draw, so a manifest picture holds no bitmap even when
        // its art was read.
        EXPECT_FALSE(image->hasPixels());
        ASSERT_EQ(image->art() != nullptr, c.art.has_value());
        if (c.art) {
            EXPECT_EQ(*image->art(), *c.art);
        }
        EXPECT_EQ(image->capInsets(), c.caps);
        // The art survives the copies the app makes of a picture.
        auto resized = image->resizableImageWithCapInsets({0, 10, 0, 10});
        // Compares the pointers, so the resized picture must refer to the very same art and not to
        // an equal copy. For an entry without art both are null.
        EXPECT_EQ(resized->art(), image->art());
    }
    EXPECT_EQ(UIImage::imageNamed("no size"), nullptr);
    std::string errors = testing::internal::GetCapturedStderr();
    // The newline in the searched text pins the end of the name, so a message that merely begins
    // with the same words would not count.
    for (const char* name : {"bad colour", "bad glyph", "bad code point", "unknown field"}) {
        EXPECT_NE(errors.find(std::string("unreadable: ") + name + "\n"), std::string::npos) << name;
    }
    EXPECT_EQ(errors.find("unreadable: back"), std::string::npos);
}

// A run of the app shows which pictures its bundle lacks: each name that is neither shipped nor in the
// manifest once, and nothing for the others.
TEST_F(UIImageNamed, NamesAPictureTheBundleLacksOnce) {
    testing::internal::CaptureStderr();
    // The first three names are found as a scaled file, a plain file and a manifest entry and must
    // stay silent. The repeated name checks the "once": the whole captured text is compared, so a
    // second line would fail.
    for (const char* name : {"play", "plain", "logo", "not shipped", "not shipped"}) {
        UIImage::imageNamed(name);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "image not in the bundle: not shipped\n");
}

TEST(CGContext, FillsDrawsAndScalesDown) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(10, 10), false, 1);
    CGContext* context = UIGraphicsGetCurrentContext();
    ASSERT_NE(context, nullptr);
    context->setFillColor(*UIColor::colorWithHexString("#FF0000"));
    context->fillRect(CGRectMake(0, 0, 5, 10));
    // An alpha of 0.7 is 178.5 out of 255, which is expected below as 179.
    context->setFillColor(*UIColor::colorWithWhite(0, 0.7));
    // Apex at the top middle, base along the bottom edge. At half a point down it is only half a
    // point wide, so the probe at (9.5, 0.5) lies outside it and outside the red half as well, and
    // must read as untouched.
    context->fillTriangle({5, 0}, {0, 10}, {10, 10});
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(image && image->hasPixels());
    EXPECT_EQ(image->colorAtPoint({0.5, 0.5}), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(image->colorAtPoint({9.5, 0.5}), (RGBA{}));
    // Sits inside the triangle but right of the red rectangle, which ends at x = 5. Over the
    // opaque red the alpha would be 255 and would say nothing about the triangle's own 0.7.
    RGBA apexBelow = image->colorAtPoint({5, 8});
    EXPECT_EQ(apexBelow.a, 179);

    auto source = UIImage::bitmap(CGSizeMake(4, 2), 1, {0, 0, 255, 255});
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 4), false, 1);
    // Two rows drawn from y = 1 fill rows 1 and 2 of the four, so rows 0 and 3 must stay
    // transparent.
    UIGraphicsGetCurrentContext()->drawImage(*source, CGRectMake(0, 1, 4, 2));
    auto canvas = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(canvas->pixelAt(0, 0).a, 0);
    EXPECT_EQ(canvas->pixelAt(2, 1), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(canvas->pixelAt(3, 3).a, 0);

    // A size with a zero side gives no context and no image. The begin call is still paired with
    // an end.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(0, 5), false, 1);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
    UIGraphicsEndImageContext();
}

// Drawing that reaches past the bitmap keeps to it, and a translucent fill blends with what is under it
// (and is what it is over nothing).
TEST(CGContext, DrawingClipsAtTheBitmapAndBlendsTranslucentFills) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(10, 10), false, 1);
    CGContext* context = UIGraphicsGetCurrentContext();
    ASSERT_NE(context, nullptr);
    context->setFillColor(UIColor(1, 0, 0, 1));
    // Spans -5 to 3 on both axes, of which pixels 0 to 2 are inside the bitmap.
    context->fillRect(CGRectMake(-5, -5, 8, 8));
    context->setFillColor(UIColor(1, 1, 1, 0.5));
    // One row, y = 2, from x = 2 to far past the right edge. At x = 2 it lies over red and gives
    // (255, 128, 128) at full alpha; from x = 3 it lies over nothing and stays white at alpha 128.
    context->fillRect(CGRectMake(2, 2, 20, 1));
    auto blue = UIImage::bitmap(CGSizeMake(4, 4), 1, {0, 0, 255, 255});
    // Of this 4 by 4 picture only pixels 8 and 9 on each axis fit. The next one hangs over the
    // left edge and leaves just column 0, rows 6 to 9.
    context->drawImage(*blue, CGRectMake(8, 8, 4, 4));
    context->drawImage(*blue, CGRectMake(-3, 6, 4, 4));
    context->setFillColor(UIColor(0, 1, 0, 1));
    // Two of the corners are outside the bitmap. Inside it the triangle covers column 9 from row 0
    // to row 4, so the opaque green replaces the translucent white at (9, 2) while (8, 2) keeps
    // it.
    context->fillTriangle({9, -20}, {30, 5}, {9, 5});
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    struct Probe {
        int x, y;
        RGBA expected;
    };
    // Mostly pairs of neighbours on either side of an edge, such as (2, 1) and (3, 1) for the
    // right side of the red square, so that a fill one pixel too wide or too narrow is caught.
    for (const Probe& probe : {
             Probe{0, 0, {255, 0, 0, 255}},
             Probe{2, 1, {255, 0, 0, 255}},
             Probe{3, 1, {}},
             Probe{2, 2, {255, 128, 128, 255}},
             Probe{3, 2, {255, 255, 255, 128}},
             Probe{9, 2, {0, 255, 0, 255}},
             Probe{8, 2, {255, 255, 255, 128}},
             Probe{9, 9, {0, 0, 255, 255}},
             Probe{7, 9, {}},
             Probe{0, 6, {0, 0, 255, 255}},
             Probe{1, 6, {}},
         }) {
        RGBA pixel = image->pixelAt(probe.x, probe.y);
        EXPECT_EQ(pixel, probe.expected) << probe.x << "," << probe.y << ": " << int(pixel.r) << ","
                                         << int(pixel.g) << "," << int(pixel.b) << "," << int(pixel.a);
    }
}

// A stroked segment covers exactly the pixels whose centres lie within half the line width of it, a line
// thinner than a pixel counting as one pixel wide, at any scale, and nothing elsewhere in the bitmap.
TEST(CGContext, StrokesCoverThePixelsWithinHalfTheLineWidth) {
    struct Case {
        CGPoint from, to;
        double width, scale;
    };
    // Slanted lines at several scales, a segment of no length, which must give a round dot, and
    // lines thinner than a pixel. The upright one at x = 3 lies exactly between two pixel columns.
    for (const auto& c :
         {Case{{2, 3}, {17, 8}, 3, 2}, Case{{19.5, 0}, {0.5, 9.5}, 1, 1}, Case{{4, 4}, {4, 4}, 5, 3},
          Case{{3, 0}, {3, 10}, 0.5, 1}, Case{{0, 8}, {20, 8}, 0.5, 2}, Case{{1, 1}, {18, 9}, 0.25, 1}}) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(20, 10), false, c.scale);
        auto* context = UIGraphicsGetCurrentContext();
        ASSERT_NE(context, nullptr);
        context->setStrokeColor(*UIColor::colorWithHexString("#00FF00"));
        context->setLineWidth(c.width);
        context->strokeLine(c.from, c.to);
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        double dx = c.to.x - c.from.x, dy = c.to.y - c.from.y;
        long covered = 0;
        for (int y = 0; y < image->pixelHeight(); ++y) {
            for (int x = 0; x < image->pixelWidth(); ++x) {
                // The centre of the pixel in points: at scale 2, pixel 5 has its centre at 5.5 / 2
                // = 2.75.
                double px = (x + 0.5) / c.scale, py = (y + 0.5) / c.scale;
                double squared = dx * dx + dy * dy;
                // Where along the segment the nearest point lies, from 0 at the start to 1 at the
                // end. Clamping makes the ends round, and a segment of no length takes 0 to avoid
                // dividing by zero.
                double t = squared > 0
                               ? std::clamp(((px - c.from.x) * dx + (py - c.from.y) * dy) / squared, 0.0, 1.0)
                               : 0;
                // A line is at least one pixel wide, which is 1 / scale points. With width 0.5 at
                // scale 1 the half width is 0.5, not 0.25; at scale 2 a width of 0.5 is exactly
                // one pixel.
                double half = std::max(c.width, 1 / c.scale) / 2;
                bool inside = std::hypot(px - (c.from.x + t * dx), py - (c.from.y + t * dy)) <= half;
                covered += inside;
                // Alpha is either 255 or 0, so strokes are expected without softened edges. The
                // assertion stops at the first wrong pixel instead of printing hundreds.
                ASSERT_EQ(image->pixelAt(x, y).a, inside ? 255 : 0) << x << "," << y << " scale " << c.scale;
            }
        }
        // Guards the test itself: a case whose expected area was empty would pass with nothing
        // drawn.
        EXPECT_GT(covered, 0);
    }
}

// Half-point lines on whole points at one pixel per point, as a comment floor frames itself: each shows
// as the two pixels it lies between, along its whole length, and nothing beside them.
TEST(CGContext, HairlineOnAPixelEdgeStillShows) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(12, 12), false, 1);
    auto* context = UIGraphicsGetCurrentContext();
    ASSERT_NE(context, nullptr);
    context->setStrokeColor(*UIColor::colorWithHexString("#0000FF"));
    context->setLineWidth(0.5);
    // Columns 2 and 3 have their centres at 2.5 and 3.5, each exactly half a pixel from the line,
    // so the distance test has to include equality or the line would vanish.
    context->strokeLine({3, 0}, {3, 12});
    context->strokeLine({0, 8}, {12, 8});
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(image->pixelAt(2, i).a, 255) << "row " << i;
        EXPECT_EQ(image->pixelAt(3, i).a, 255) << "row " << i;
        EXPECT_EQ(image->pixelAt(i, 7).a, 255) << "column " << i;
        EXPECT_EQ(image->pixelAt(i, 8).a, 255) << "column " << i;
        // Rows 7 and 8 belong to the horizontal line, which rightly colours columns 1 and 4 there.
        // The check below leaves out columns 2 and 3 for the same reason.
        if (i != 7 && i != 8) {
            EXPECT_EQ(image->pixelAt(1, i).a, 0) << "row " << i;
            EXPECT_EQ(image->pixelAt(4, i).a, 0) << "row " << i;
        }
        if (i != 2 && i != 3) {
            EXPECT_EQ(image->pixelAt(i, 6).a, 0) << "column " << i;
            EXPECT_EQ(image->pixelAt(i, 9).a, 0) << "column " << i;
        }
    }
}

TEST(UIImageView, FramesCycleOnTheClockAndStopAfterTheRepeats) {
    RunLoop& loop = RunLoop::main();
    loop.reset();
    // Time now moves only through advance(), which makes the frame changes exact. The loop is
    // shared by the process, so it is reset before and after.
    loop.setManualClock(true);
    auto view = std::make_shared<UIImageView>();
    // Both frames look the same; they are told apart by pointer.
    auto a = UIImage::bitmap(CGSizeMake(1, 1), 1);
    auto b = UIImage::bitmap(CGSizeMake(1, 1), 1);
    view->animationImages = {a, b};
    view->animationDuration = 1;
    // Two frames share one second, so each shows for 0.5, and two rounds last 2 seconds. The steps
    // below stop at 0.5 (second frame), 1.5 (second frame of the last round, still running) and
    // 2.0 (finished).
    view->animationRepeatCount = 2;
    view->startAnimating();
    EXPECT_EQ(view->displayedImage(), a);
    loop.advance(0.5);
    EXPECT_EQ(view->displayedImage(), b);
    loop.advance(1.0);
    EXPECT_TRUE(view->isAnimating());
    loop.advance(0.5);
    EXPECT_FALSE(view->isAnimating());
    loop.reset();
}

// Only bytes whose pixels read are a picture: a header that reads alone (a file cut after it) is no picture,
// so that callers show their placeholder rather than an empty area of the header's size.
TEST(UIImage, ImageWithDataIsAPictureOnlyWhenItsPixelsRead) {
    std::string png = testing_support::pngPicture(88, 60);
    // The length is passed because the bytes contain zeros; without it the string would end at the
    // first one. The same holds for the JPEG bytes.
    std::string gif = std::string("GIF89a") + std::string("\x20\x00\x10\x00", 4);
    std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x00\x30\x00\x40", 17);
    struct Case {
        const char* name;
        std::string bytes;
        double scale;
        std::optional<CGSize> size;
    };
    // The 33 bytes kept of the PNG are its 8-byte signature and the 25-byte header chunk, which
    // already gives the dimensions. The next case adds the length and type of the following chunk
    // and four bytes of its data, so decoding starts but cannot finish. Only the whole file has a
    // size: 88 by 60 pixels at scale 2 are 44 by 30 points.
    const Case cases[] = {
        {"png", png, 2, CGSizeMake(44, 30)},
        {"png header alone", png.substr(0, 33), 2, std::nullopt},
        {"png cut in its pixels", png.substr(0, 33 + 8 + 4), 2, std::nullopt},
        {"gif header alone", gif, 1, std::nullopt},
        {"jpeg header alone", jpeg, 1, std::nullopt},
        {"text", "<html>not a picture</html>", 1, std::nullopt},
        {"empty png", testing_support::pngPicture(0, 10), 1, std::nullopt},
        {"truncated jpeg", jpeg.substr(0, 12), 1, std::nullopt},
    };
    for (const Case& c : cases) {
        auto image = UIImage::imageWithData(c.bytes, c.scale);
        // Has to stop the test on a mismatch, since the size is dereferenced below whenever there
        // is an image.
        ASSERT_EQ(image != nullptr, c.size.has_value()) << c.name;
        if (image) {
            EXPECT_EQ(image->size(), *c.size) << c.name;
            EXPECT_TRUE(image->hasPixels()) << c.name;
        }
    }
}
