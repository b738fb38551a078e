// Pictures of small view trees, read at known pixels: colours, frame edges, text ink inside its label and
// none outside, the truncation ellipsis, button states, clipping at a scroll offset, decoded PNG and GIF
// pictures; and the window's fingerprint, which follows what its picture shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gif_lib.h>

#include "platform/foundation/Bundle.h"
#include "platform/uikit/AlertRegistry.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/draw/ViewDrawing.h"
#include "tests/platform/uikit/PictureBytes.h"
#include "tests/platform/uikit/WindowTest.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr double kDrawScale = 2;

bool near(RGBA pixel, RGBA expected, int tolerance = 40) {
    auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return close(pixel.r, expected.r) && close(pixel.g, expected.g) && close(pixel.b, expected.b) &&
           close(pixel.a, expected.a);
}

std::string describePixel(RGBA p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a) + ")";
}

// The pixel at a point of the picture (in points).
RGBA drawnAt(const UIImage& picture, double x, double y) {
    return picture.pixelAt(static_cast<int>(x * kDrawScale), static_cast<int>(y * kDrawScale));
}

// Ink: a pixel clearly darker than the white ground.
bool isInk(RGBA p) {
    return p.r + p.g + p.b < 3 * 200;
}

const RGBA kWhitePixel{255, 255, 255, 255};
const RGBA kRedPixel{255, 0, 0, 255};
const RGBA kBluePixel{0, 0, 255, 255};
const RGBA kGreenPixel{0, 255, 0, 255};

// A minimal PNG writer of its own (stored deflate blocks), so the decoding is checked against a file
// no part of the drawing code wrote.
using picture_bytes::pngCrc;

void putBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

std::string pngChunk(const std::string& type, const std::string& data) {
    std::string chunk;
    putBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    std::string body = type + data;
    chunk += body;
    putBigEndian(chunk, pngCrc(body));
    return chunk;
}

std::string rgbPng(int width, int height, const std::function<RGBA(int, int)>& pixel) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        for (int x = 0; x < width; ++x) {
            RGBA p = pixel(x, y);
            raw += {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
        }
    }
    std::string deflate = {'\x78', '\x01', '\x01'};
    auto length = static_cast<std::uint16_t>(raw.size());
    deflate += {static_cast<char>(length & 0xff), static_cast<char>(length >> 8),
                static_cast<char>(~length & 0xff), static_cast<char>((~length >> 8) & 0xff)};
    deflate += raw;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(deflate, (b << 16) | a);
    std::string header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    header += {'\x08', '\x02', '\0', '\0', '\0'};
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", deflate) +
           pngChunk("IEND", "");
}

class ViewDrawingTest : public WindowTest {
  protected:
    // A white ground of 200 x 120 points holding `view`.
    std::shared_ptr<UIView> ground(const std::shared_ptr<UIView>& view) {
        auto root = std::make_shared<UIView>(CGRectMake(0, 0, 200, 120));
        root->setBackgroundColor(UIColor::whiteColor());
        root->addSubview(view);
        return root;
    }
    ViewPicture draw(const std::shared_ptr<UIView>& root) {
        root->layoutIfNeeded();
        std::string before = root->recursiveDescription();
        ViewPicture picture = drawViewHierarchy(*root, kDrawScale);
        EXPECT_EQ(root->recursiveDescription(), before) << "drawing changed the tree";
        EXPECT_FALSE(root->needsLayout());
        EXPECT_EQ(picture.image->pixelWidth(), static_cast<int>(root->bounds().size.width * kDrawScale));
        EXPECT_EQ(picture.image->pixelHeight(), static_cast<int>(root->bounds().size.height * kDrawScale));
        return picture;
    }
    // Whether every ink pixel lies inside `frame`, and how many there are.
    static int inkOnlyInside(const UIImage& picture, const CGRect& frame, bool* outside) {
        int inside = 0;
        *outside = false;
        for (int y = 0; y < picture.pixelHeight(); ++y) {
            for (int x = 0; x < picture.pixelWidth(); ++x) {
                if (!isInk(picture.pixelAt(x, y))) {
                    continue;
                }
                CGPoint point{(x + 0.5) / kDrawScale, (y + 0.5) / kDrawScale};
                if (CGRectContainsPoint(frame, point)) {
                    ++inside;
                } else {
                    *outside = true;
                }
            }
        }
        return inside;
    }
    // The height (in points) of the ink in the last em before the rightmost ink of a band of rows.
    static double inkHeightAtLineEnd(const UIImage& picture, double top, double bottom, double em) {
        int rightmost = -1;
        for (int x = 0; x < picture.pixelWidth(); ++x) {
            for (int y = static_cast<int>(top * kDrawScale); y < static_cast<int>(bottom * kDrawScale); ++y) {
                if (isInk(picture.pixelAt(x, y))) {
                    rightmost = x;
                }
            }
        }
        if (rightmost < 0) {
            return -1;
        }
        int from = std::max(0, rightmost - static_cast<int>(em * 0.8 * kDrawScale));
        int highest = INT32_MAX;
        int lowest = -1;
        for (int x = from; x <= rightmost; ++x) {
            for (int y = static_cast<int>(top * kDrawScale); y < static_cast<int>(bottom * kDrawScale); ++y) {
                if (isInk(picture.pixelAt(x, y))) {
                    highest = std::min(highest, y);
                    lowest = std::max(lowest, y);
                }
            }
        }
        return (lowest - highest + 1) / kDrawScale;
    }
};

TEST_F(ViewDrawingTest, ColouredViewWithBorderAndRoundedCorners) {
    auto box = std::make_shared<UIView>(CGRectMake(20, 20, 100, 60));
    box->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    box->layer()->borderWidth = 4;
    box->layer()->borderColor = UIColor::colorWithRed(0, 0, 1, 1);
    box->layer()->cornerRadius = 16;
    auto picture = draw(ground(box)).image;
    struct Probe {
        const char* where;
        double x, y;
        RGBA expected;
    };
    for (const Probe& probe : {
             Probe{"middle", 70, 50, kRedPixel},
             Probe{"inside the left border", 22, 50, kBluePixel},
             Probe{"inside the bottom border", 70, 78, kBluePixel},
             Probe{"just inside the border", 26, 50, kRedPixel},
             Probe{"left of the frame", 18.5, 50, kWhitePixel},
             Probe{"below the frame", 70, 81, kWhitePixel},
             Probe{"the rounded-off corner", 21, 21, kWhitePixel},
         }) {
        RGBA pixel = drawnAt(*picture, probe.x, probe.y);
        EXPECT_TRUE(near(pixel, probe.expected)) << probe.where << ": " << describePixel(pixel);
    }
}

TEST_F(ViewDrawingTest, HalfTransparentViewBlendsOverWhatIsBehind) {
    auto box = std::make_shared<UIView>(CGRectMake(20, 20, 60, 60));
    box->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
    box->setAlpha(0.5);
    auto hidden = std::make_shared<UIView>(CGRectMake(100, 20, 60, 60));
    hidden->setBackgroundColor(UIColor::blackColor());
    hidden->setHidden(true);
    auto root = ground(box);
    root->addSubview(hidden);
    auto picture = draw(root).image;
    EXPECT_TRUE(near(drawnAt(*picture, 50, 50), {128, 128, 255, 255}, 8))
        << describePixel(drawnAt(*picture, 50, 50));
    EXPECT_TRUE(near(drawnAt(*picture, 130, 50), kWhitePixel, 0));
}

TEST_F(ViewDrawingTest, ChineseLabelInTwoLinesTruncatesItsTailInsideItsFrame) {
    auto label = std::make_shared<UILabel>(CGRectMake(20, 20, 120, 44));
    label->setFont(UIFont::systemFontOfSize(16));
    label->setNumberOfLines(2);
    label->setText("这是一个很长很长的中文标题，两行也放不下它的全部文字内容");
    auto root = ground(label);
    ViewPicture drawn = draw(root);
    EXPECT_EQ(drawn.unknownGlyphs, 0);
    bool outside = false;
    EXPECT_GT(inkOnlyInside(*drawn.image, label->frame(), &outside), 200);
    EXPECT_FALSE(outside) << "text ink outside the label's frame";
    // Two lines of ink: the upper and lower halves of the text both carry some.
    bool outsideUpper = false;
    EXPECT_GT(inkOnlyInside(*drawn.image, CGRectMake(20, 20, 120, 22), &outsideUpper), 50);
    EXPECT_GT(inkOnlyInside(*drawn.image, CGRectMake(20, 42, 120, 22), &outsideUpper), 50);
    // The second line ends in an ellipsis: dots a few points high, where a character is nearly an em.
    double endHeight = inkHeightAtLineEnd(*drawn.image, 42, 64, 16);
    EXPECT_GT(endHeight, 0);
    EXPECT_LT(endHeight, 16 * 0.3) << "no ellipsis at the end of the second line";

    // The same label with text that fits ends in a full character.
    label->setText("短标题好");
    double fullHeight = inkHeightAtLineEnd(*draw(root).image, 20, 64, 16);
    EXPECT_GT(fullHeight, 16 * 0.5);
}

TEST_F(ViewDrawingTest, UnknownGlyphsAreReportedAndControlMarkersShowNothing) {
    auto label = std::make_shared<UILabel>(CGRectMake(20, 20, 120, 30));
    auto root = ground(label);
    // Highlight markers of a search suggestion are control characters: no boxes for them.
    label->setText("\x01长歌\x02 第2部");
    EXPECT_EQ(draw(root).unknownGlyphs, 0);
    // A private-use character of plane 15 that no installed font has.
    label->setText("无字\U000F0041");
    EXPECT_GT(draw(root).unknownGlyphs, 0);
}

TEST_F(ViewDrawingTest, FontOfAnyPointSizeDrawsAndLeavesTheOtherLabelsDrawn) {
    auto root = ground(std::make_shared<UILabel>(CGRectMake(20, 20, 160, 40)));
    auto huge = std::static_pointer_cast<UILabel>(root->subviews().front());
    huge->setText("大");
    auto normal = std::make_shared<UILabel>(CGRectMake(20, 70, 160, 30));
    normal->setFont(UIFont::systemFontOfSize(16));
    normal->setText("正常的字");
    root->addSubview(normal);
    for (double size : {1e9, 1e300}) {
        huge->setFont(UIFont::systemFontOfSize(size));
        ViewPicture drawn = draw(root);
        bool outside = false;
        EXPECT_GT(inkOnlyInside(*drawn.image, CGRectMake(0, 60, 200, 60), &outside), 50) << size;
    }
}

TEST_F(ViewDrawingTest, LatinTitleAsWideAsItsMeasureIsNarrowedNotCut) {
    // The text metrics give "QQ" 15 points at 15; the font draws it wider.
    auto label = std::make_shared<UILabel>(CGRectMake(20, 20, 15, 44));
    label->setFont(UIFont::systemFontOfSize(15));
    label->setText("QQ");
    auto root = ground(label);
    ViewPicture drawn = draw(root);
    bool outside = false;
    EXPECT_GT(inkOnlyInside(*drawn.image, label->frame(), &outside), 40);
    EXPECT_FALSE(outside);
    // Letters end the line, not an ellipsis's dots.
    EXPECT_GT(inkHeightAtLineEnd(*drawn.image, 20, 64, 15), 15 * 0.5);
}

TEST_F(ViewDrawingTest, TextDrawnAfterNarrowedTextKeepsItsOwnWidth) {
    auto label = std::make_shared<UILabel>(CGRectMake(100, 50, 60, 30));
    label->setFont(UIFont::systemFontOfSize(15));
    label->setText("取消");
    auto alone = draw(ground(label)).image;
    // Digits run wider in the font than the text metrics measure them: this field's text is narrowed.
    auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 80, 30));
    field->font = UIFont::systemFontOfSize(15);
    field->setText("1234567890");
    auto root = ground(field);
    root->addSubview(label);
    auto after = draw(root).image;
    for (int y = 50 * 2; y < 80 * 2; ++y) {
        for (int x = 100 * 2; x < 160 * 2; ++x) {
            ASSERT_EQ(alone->pixelAt(x, y), after->pixelAt(x, y)) << "at " << x << "," << y;
        }
    }
}

TEST_F(ViewDrawingTest, AttributedLabelDrawsEachRunInItsColour) {
    auto label = std::make_shared<UILabel>(CGRectMake(20, 20, 160, 40));
    NSAttributedString text("红红红蓝蓝蓝", {.font = UIFont::boldSystemFontOfSize(24)});
    text.addAttributes({.foregroundColor = UIColor::colorWithRed(1, 0, 0, 1)}, NSMakeRange(0, 3));
    text.addAttributes({.foregroundColor = UIColor::colorWithRed(0, 0, 1, 1)}, NSMakeRange(3, 3));
    label->setAttributedText(text);
    auto picture = draw(ground(label)).image;
    auto count = [&](double from, double to, RGBA colour) {
        int n = 0;
        for (int y = 20 * 2; y < 60 * 2; ++y) {
            for (int x = static_cast<int>(from * 2); x < static_cast<int>(to * 2); ++x) {
                n += near(picture->pixelAt(x, y), colour, 60);
            }
        }
        return n;
    };
    // Three characters of 24 points each: the red run ends near x = 92.
    EXPECT_GT(count(20, 90, kRedPixel), 100);
    EXPECT_EQ(count(20, 90, kBluePixel), 0);
    EXPECT_GT(count(94, 180, kBluePixel), 100);
    EXPECT_EQ(count(94, 180, kRedPixel), 0);
}

TEST_F(ViewDrawingTest, ButtonShowsTheTitleColourAndBackgroundOfEachState) {
    struct Case {
        const char* name;
        unsigned state;
        RGBA title;
        RGBA background;
    };
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(20, 20, 120, 60));
    button->setTitle("播放", UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(24));
    const Case cases[] = {
        {"normal", UIControlStateNormal, {0, 0, 0, 255}, {255, 255, 0, 255}},
        {"selected", UIControlStateSelected, {255, 0, 0, 255}, {0, 255, 255, 255}},
        {"highlighted", UIControlStateHighlighted, {0, 0, 255, 255}, {0, 255, 0, 255}},
        {"disabled", UIControlStateDisabled, {128, 128, 128, 255}, {255, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        button->setTitleColor(
            std::make_shared<UIColor>(c.title.r / 255.0, c.title.g / 255.0, c.title.b / 255.0), c.state);
        button->setBackgroundImage(UIImage::bitmap(CGSizeMake(4, 4), 1, c.background), c.state);
    }
    auto root = ground(button);
    for (const Case& c : cases) {
        button->setSelected(c.state == UIControlStateSelected);
        button->setHighlighted(c.state == UIControlStateHighlighted);
        button->setEnabled(c.state != UIControlStateDisabled);
        auto picture = draw(root).image;
        EXPECT_TRUE(near(drawnAt(*picture, 22, 22), c.background, 10))
            << c.name << " background " << describePixel(drawnAt(*picture, 22, 22));
        int titleInk = 0;
        int otherInk = 0;
        for (int y = 20 * 2; y < 80 * 2; ++y) {
            for (int x = 20 * 2; x < 140 * 2; ++x) {
                RGBA p = picture->pixelAt(x, y);
                if (near(p, c.title, 30)) {
                    ++titleInk;
                } else if (!near(p, c.background, 100)) {
                    ++otherInk;
                }
            }
        }
        EXPECT_GT(titleInk, 100) << c.name;
        EXPECT_LT(otherInk, titleInk) << c.name;
    }
}

// With pictures set, each segment shows its state's background stretched over it, the dividers lie on the
// edges between segments and the titles take their state's colour; the tint neither fills nor outlines.
// Without pictures the chosen segment is filled with the tint.
TEST_F(ViewDrawingTest, SegmentedControlDrawsItsPicturesDividersAndStateTitles) {
    const RGBA yellow{255, 255, 0, 255};
    const RGBA cyan{0, 255, 255, 255};
    const RGBA magenta{255, 0, 255, 255};
    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"甲", "乙", "丙"});
    segments->setFrame(CGRectMake(0, 20, 180, 44));
    segments->tintColor = std::make_shared<UIColor>(1, 0, 1);
    segments->setSelectedSegmentIndex(0);
    auto root = ground(segments);
    auto tinted = draw(root).image;
    EXPECT_TRUE(near(drawnAt(*tinted, 5, 25), magenta, 10)) << describePixel(drawnAt(*tinted, 5, 25));

    NSTextAttributes normal;
    normal.font = UIFont::boldSystemFontOfSize(24);
    normal.foregroundColor = std::make_shared<UIColor>(0, 0, 1);
    segments->setTitleTextAttributes(normal, UIControlStateNormal);
    NSTextAttributes selected;
    selected.foregroundColor = std::make_shared<UIColor>(1, 0, 0);
    segments->setTitleTextAttributes(selected, UIControlStateSelected);
    segments->setBackgroundImage(UIImage::bitmap(CGSizeMake(1, 1), 1, yellow), UIControlStateNormal);
    segments->setBackgroundImage(UIImage::bitmap(CGSizeMake(1, 44), 1, cyan), UIControlStateSelected);
    segments->setDividerImage(UIImage::bitmap(CGSizeMake(1, 44), 1, kGreenPixel), UIControlStateNormal,
                              UIControlStateNormal);
    auto picture = draw(root).image;
    for (double x : {1.0, 5.0, 58.0}) {
        EXPECT_TRUE(near(drawnAt(*picture, x, 22), cyan, 10))
            << x << " " << describePixel(drawnAt(*picture, x, 22));
    }
    for (double x : {62.0, 118.0, 122.0, 179.0}) {
        EXPECT_TRUE(near(drawnAt(*picture, x, 62), yellow, 10))
            << x << " " << describePixel(drawnAt(*picture, x, 62));
    }
    for (double x : {59.8, 60.2, 119.8, 120.2}) {
        EXPECT_TRUE(near(drawnAt(*picture, x, 40), kGreenPixel, 10))
            << "divider at " << x << " " << describePixel(drawnAt(*picture, x, 40));
    }
    auto inkOf = [&picture](double left, double right, RGBA colour) {
        int n = 0;
        for (int y = 20 * 2; y < 64 * 2; ++y) {
            for (int x = static_cast<int>(left * 2); x < static_cast<int>(right * 2); ++x) {
                n += near(picture->pixelAt(x, y), colour, 60);
            }
        }
        return n;
    };
    EXPECT_GT(inkOf(0, 59, kRedPixel), 100);
    EXPECT_EQ(inkOf(0, 59, kBluePixel), 0);
    EXPECT_GT(inkOf(61, 119, kBluePixel), 100);
    EXPECT_EQ(inkOf(61, 119, kRedPixel), 0);
    EXPECT_EQ(inkOf(0, 180, magenta), 0) << "the tint shows over the pictures";
}

TEST_F(ViewDrawingTest, ScrollViewShowsItsContentAtTheOffsetAndClipsIt) {
    auto scroll = std::make_shared<UIScrollView>(CGRectMake(20, 10, 100, 80));
    scroll->setContentSize(CGSizeMake(100, 400));
    const RGBA colours[] = {kRedPixel, kGreenPixel, kBluePixel};
    for (int i = 0; i < 3; ++i) {
        auto band = std::make_shared<UIView>(CGRectMake(0, i * 100, 100, 100));
        const RGBA& c = colours[i];
        band->setBackgroundColor(UIColor::colorWithRed(c.r / 255.0, c.g / 255.0, c.b / 255.0, 1));
        scroll->addSubview(band);
    }
    scroll->setContentOffset(CGPointMake(0, 150));
    auto picture = draw(ground(scroll)).image;
    // Content y 150...200 (green) shows at 10...60, then blue at 60...90.
    EXPECT_TRUE(near(drawnAt(*picture, 70, 30), kGreenPixel, 0));
    EXPECT_TRUE(near(drawnAt(*picture, 70, 80), kBluePixel, 0));
    // The blue band goes on to content y 300, below the scroll view's frame: clipped.
    EXPECT_TRUE(near(drawnAt(*picture, 70, 95), kWhitePixel, 0));
    EXPECT_TRUE(near(drawnAt(*picture, 70, 5), kWhitePixel, 0));
}

// A clipping view a fraction of a pixel high, as a table's 0.1-point header, shows nothing of what it holds;
// one with edges between pixels keeps the pixels whose centres lie inside it, each whole.
TEST_F(ViewDrawingTest, ClippingViewCutsAlongWholePixels) {
    struct Case {
        double top, height;
        int firstRow, rows;  // the pixel rows that show the content, at the drawing's scale
    };
    const Case cases[] = {{40.04, 0.1, 0, 0}, {40.3, 1.4, 81, 2}, {40, 1, 80, 2}};
    for (const Case& c : cases) {
        auto clipper = std::make_shared<UIView>(CGRectMake(20, c.top, 100, c.height));
        clipper->setClipsToBounds(true);
        auto content = std::make_shared<UIView>(CGRectMake(0, -10, 100, 20 + c.height));
        content->setBackgroundColor(UIColor::blackColor());
        clipper->addSubview(content);
        auto picture = draw(ground(clipper)).image;
        for (int row = 70; row < 100; ++row) {
            bool shown = row >= c.firstRow && row < c.firstRow + c.rows;
            RGBA pixel = picture->pixelAt(100, row);
            EXPECT_TRUE(near(pixel, shown ? RGBA{0, 0, 0, 255} : kWhitePixel, 0))
                << "top " << c.top << " height " << c.height << " row " << row << ": "
                << describePixel(pixel);
        }
    }
}

TEST_F(ViewDrawingTest, ImageViewDrawsADecodedPngAtItsContentMode) {
    std::string png = rgbPng(8, 4, [](int x, int) { return x < 4 ? kRedPixel : kBluePixel; });
    auto image = UIImage::imageWithData(png, 1);
    ASSERT_TRUE(image && image->hasPixels());
    auto view = std::make_shared<UIImageView>(image);
    view->setFrame(CGRectMake(20, 20, 160, 40));
    view->contentMode = UIViewContentMode::ScaleAspectFit;
    view->setBackgroundColor(UIColor::blackColor());
    auto picture = draw(ground(view)).image;
    // Fitted: 80 x 40 in the middle of the 160-point frame; black on both sides.
    EXPECT_TRUE(near(drawnAt(*picture, 70, 40), kRedPixel, 10)) << describePixel(drawnAt(*picture, 70, 40));
    EXPECT_TRUE(near(drawnAt(*picture, 130, 40), kBluePixel, 10));
    EXPECT_TRUE(near(drawnAt(*picture, 50, 40), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(near(drawnAt(*picture, 150, 40), {0, 0, 0, 255}, 0));
}

// A GIF that ffmpeg writes: a first frame red on its left half and blue on its right, then a green one.
std::string ffmpegGif() {
    std::string command =
        "ffmpeg -hide_banner -loglevel error -filter_complex "
        "'color=c=red:s=8x8:r=5:d=0.2[a];color=c=blue:s=8x8:r=5:d=0.2[b];[a][b]hstack[f1];"
        "color=c=lime:s=16x8:r=5:d=0.2[f2];[f1][f2]concat=n=2' -pix_fmt rgb8 -f gif -";
    std::string bytes;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            bytes.append(buffer, n);
        }
        pclose(pipe);
    }
    return bytes;
}

TEST_F(ViewDrawingTest, ImageViewDrawsTheFirstFrameOfAGif) {
    std::string gif = ffmpegGif();
    ASSERT_EQ(gif.substr(0, 6), "GIF89a") << "ffmpeg wrote no GIF";
    auto image = UIImage::imageWithData(gif, 1);
    ASSERT_TRUE(image && image->hasPixels());
    EXPECT_EQ(image->pixelWidth(), 16);
    EXPECT_EQ(image->pixelHeight(), 8);
    auto view = std::make_shared<UIImageView>(image);
    view->setFrame(CGRectMake(20, 20, 160, 80));
    auto picture = draw(ground(view)).image;
    EXPECT_TRUE(near(drawnAt(*picture, 50, 60), kRedPixel, 30)) << describePixel(drawnAt(*picture, 50, 60));
    EXPECT_TRUE(near(drawnAt(*picture, 150, 60), kBluePixel, 30))
        << describePixel(drawnAt(*picture, 150, 60));
    // A file cut short of its first frame's pixels holds no picture to draw.
    EXPECT_EQ(UIImage::imageWithData(gif.substr(0, 40), 1), nullptr);
}

int appendGifBytes(GifFileType* file, const GifByteType* bytes, int length) {
    static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

// An interlaced GIF whose eight rows each have a colour of their own, row y the grey 30 * y; its rows are
// stored in the four passes of interlacing (0, 8, ...; 4, ...; 2, 6; 1, 3, 5, 7).
std::string interlacedGif() {
    std::string bytes;
    int error = 0;
    GifFileType* file = EGifOpen(&bytes, appendGifBytes, &error);
    GifColorType colours[8];
    for (int i = 0; i < 8; ++i) {
        auto grey = static_cast<GifByteType>(30 * i);
        colours[i] = {grey, grey, grey};
    }
    ColorMapObject* map = GifMakeMapObject(8, colours);
    EGifPutScreenDesc(file, 4, 8, 8, 0, map);
    EGifPutImageDesc(file, 0, 0, 4, 8, true, nullptr);
    for (int row : {0, 4, 2, 6, 1, 3, 5, 7}) {
        GifPixelType line[4];
        std::fill(std::begin(line), std::end(line), static_cast<GifPixelType>(row));
        EGifPutLine(file, line, 4);
    }
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return bytes;
}

TEST_F(ViewDrawingTest, InterlacedGifRowsComeBackInTheirPlaces) {
    auto image = UIImage::imageWithData(interlacedGif(), 1);
    ASSERT_TRUE(image && image->hasPixels());
    ASSERT_EQ(image->pixelHeight(), 8);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(image->pixelAt(2, y).r, 30 * y) << "row " << y;
    }
}

// Pictures the bundle lists without shipping them, each drawn from what its manifest entry says.
class ImageArtDrawingTest : public ViewDrawingTest {
  protected:
    void SetUp() override {
        ViewDrawingTest::SetUp();
        useManifest(R"({
            "play": {"size": [40, 40], "glyph": "play_arrow", "color": "#c5242b", "glyphSize": 36},
            "coded": {"size": [40, 40], "glyph": "U+E037", "color": "#0000ff", "glyphSize": 36},
            "no such glyph": {"size": [40, 40], "glyph": "no_such_icon_anywhere", "color": "#000000"},
            "bubble": {"size": [40, 36], "fill": "#ff0000", "radius": 8, "caps": [12, 12, 12, 12]},
            "pill": {"size": [40, 36], "fill": "#ff0000", "radius": 8},
            "qq": {"size": [60, 60], "fill": "#0000ff", "text": "QQ", "color": "#ffffff", "glyphSize": 24,
                   "radius": 30}})");
    }
    void TearDown() override { Bundle::setMainBundle(nullptr); }
    void useManifest(const std::string& json) {
        auto dir = home.path() / ("Resources" + std::to_string(++bundles));
        testing_support::writeFile(dir / "ImageManifest.json", json);
        Bundle::setMainBundle(std::make_shared<Bundle>(dir.string()));
    }
    std::shared_ptr<UIImageView> viewOf(const std::string& name, const CGRect& frame) {
        auto image = UIImage::imageNamed(name);
        EXPECT_TRUE(image && image->art()) << name;
        auto view = std::make_shared<UIImageView>(frame);
        view->setImage(image);
        return view;
    }
    static int countNear(const UIImage& picture, const CGRect& frame, RGBA colour) {
        int count = 0;
        for (double y = frame.origin.y; y < CGRectGetMaxY(frame); y += 0.5) {
            for (double x = frame.origin.x; x < CGRectGetMaxX(frame); x += 0.5) {
                count += near(drawnAt(picture, x, y), colour, 30) ? 1 : 0;
            }
        }
        return count;
    }
    testing_support::TempHome home;
    int bundles = 0;
};

TEST_F(ImageArtDrawingTest, IconDrawsItsGlyphInItsColourInsideItsPicture) {
    for (auto [name, colour] : {std::pair{"play", RGBA{197, 36, 43, 255}}, std::pair{"coded", kBluePixel}}) {
        SCOPED_TRACE(name);
        CGRect frame = CGRectMake(20, 20, 40, 40);
        ViewPicture picture = draw(ground(viewOf(name, frame)));
        EXPECT_EQ(picture.unknownGlyphs, 0);
        // The triangle's middle is ink of the glyph's colour, the picture's corners are the ground.
        RGBA middle = drawnAt(*picture.image, 40, 40);
        EXPECT_TRUE(near(middle, colour)) << describePixel(middle);
        EXPECT_TRUE(near(drawnAt(*picture.image, 21, 21), kWhitePixel, 4));
        EXPECT_TRUE(near(drawnAt(*picture.image, 58, 21), kWhitePixel, 4));
        // A triangle of about half the 36 pt em on each side: far more than a stray pixel, far less
        // than the picture.
        int inked = countNear(*picture.image, frame, colour);
        EXPECT_GT(inked, 4 * 100);
        EXPECT_LT(inked, 4 * 40 * 40 / 2);
        bool outside = false;
        EXPECT_GT(inkOnlyInside(*picture.image, frame, &outside), 0);
        EXPECT_FALSE(outside);
    }
}

// A glyph the font lacks is counted as unknown and leaves the faint box, not the name's letters in the
// icon font.
TEST_F(ImageArtDrawingTest, GlyphTheFontLacksIsReported) {
    ViewPicture picture = draw(ground(viewOf("no such glyph", CGRectMake(20, 20, 40, 40))));
    EXPECT_GE(picture.unknownGlyphs, 1);
}

// Stretched, the shape keeps corners of its radius in points and fills the rest; the same shape without
// caps scales with its picture, as pixels would.
TEST_F(ImageArtDrawingTest, StretchableShapeKeepsItsCorners) {
    CGRect frame = CGRectMake(20, 20, 160, 60);
    auto picture = draw(ground(viewOf("bubble", frame))).image;
    struct Probe {
        double x, y;
        RGBA expected;
    };
    for (const Probe& p : {Probe{21, 21, kWhitePixel}, Probe{179, 79, kWhitePixel}, Probe{31, 21, kRedPixel},
                           Probe{169, 21, kRedPixel}, Probe{21, 31, kRedPixel}, Probe{100, 50, kRedPixel},
                           Probe{179, 71, kRedPixel}}) {
        RGBA at = drawnAt(*picture, p.x, p.y);
        EXPECT_TRUE(near(at, p.expected)) << p.x << "," << p.y << " " << describePixel(at);
    }
    auto scaled = draw(ground(viewOf("pill", frame))).image;
    EXPECT_TRUE(near(drawnAt(*scaled, 31, 21), kWhitePixel)) << "corners four times as wide";
    EXPECT_TRUE(near(drawnAt(*scaled, 100, 50), kRedPixel));
}

TEST_F(ImageArtDrawingTest, LogoShowsItsShortNameOverItsGround) {
    CGRect frame = CGRectMake(20, 20, 60, 60);
    auto picture = draw(ground(viewOf("qq", frame))).image;
    EXPECT_TRUE(near(drawnAt(*picture, 21, 21), kWhitePixel, 4)) << "a round ground";
    EXPECT_TRUE(near(drawnAt(*picture, 50, 25), kBluePixel));
    // The letters are white on the blue, in the middle band only.
    EXPECT_GT(countNear(*picture, CGRectMake(30, 40, 40, 20), kWhitePixel), 20);
    EXPECT_EQ(countNear(*picture, CGRectMake(40, 24, 20, 8), kWhitePixel), 0);
}

// The same name drawn from another manifest's art gives another picture and another fingerprint.
TEST_F(ImageArtDrawingTest, FingerprintFollowsTheArt) {
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto drawOnce = [&] {
        for (const auto& subview : std::vector<UIViewPtr>(root->view()->subviews())) {
            subview->removeFromSuperview();
        }
        root->view()->addSubview(viewOf("play", CGRectMake(20, 20, 40, 40)));
        RunLoop::main().runUntilIdle();
        return std::pair{windowFingerprint(*window, kDrawScale), drawWindowRaw(*window, kDrawScale).pixels};
    };
    auto [print, pixels] = drawOnce();
    EXPECT_EQ(drawOnce().first, print) << "the same art again";
    useManifest(
        R"({"play": {"size": [40, 40], "glyph": "play_arrow", "color": "#00ff00", "glyphSize": 36}})");
    auto [otherPrint, otherPixels] = drawOnce();
    EXPECT_NE(otherPixels, pixels);
    EXPECT_NE(otherPrint, print);
}

TEST_F(ViewDrawingTest, ImageWithoutPixelsIsAFaintBox) {
    auto view = std::make_shared<UIImageView>(CGRectMake(20, 20, 120, 60));
    auto image = std::make_shared<UIImage>(CGSizeMake(60, 30), 2);
    view->setImage(image);
    auto picture = draw(ground(view)).image;
    RGBA inside = drawnAt(*picture, 25, 25);
    EXPECT_TRUE(near(inside, {243, 243, 244, 255}, 6)) << describePixel(inside);
    EXPECT_GT(inside.r, 239) << "the white ground shows through";
}

// A picture that is missing lies over a label: the label's text still shows through it, and the picture's
// name shows only where it fits whole.
TEST_F(ViewDrawingTest, MissingPictureLetsTheTextUnderItShowAndNamesItselfOnlyWhereItFits) {
    auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 120, 30));
    label->setText("99,9万");
    label->setFont(UIFont::systemFontOfSize(20));
    label->setTextColor(UIColor::blackColor());
    auto root = ground(label);
    auto over = std::make_shared<UIImageView>(CGRectMake(10, 10, 120, 30));
    over->setImage(std::make_shared<UIImage>(CGSizeMake(16, 16), 2));
    root->addSubview(over);
    bool outside = false;
    EXPECT_GT(inkOnlyInside(*draw(root).image, label->frame(), &outside), 40);

    struct Case {
        const char* name;
        CGRect frame;
        bool named;
    };
    for (const Case& c : {Case{"logo", CGRectMake(20, 20, 120, 40), true},
                          Case{"6-2-1 顶部功能区半屏评论icon", CGRectMake(20, 20, 44, 44), false},
                          Case{"15-9 半屏-评论赞icon 2", CGRectMake(20, 20, 16, 16), false}}) {
        auto view = std::make_shared<UIImageView>(c.frame);
        view->setImage(UIImage::emptyImageNamed(c.name));
        EXPECT_EQ(inkOnlyInside(*draw(ground(view)).image, c.frame, &outside) > 0, c.named) << c.name;
    }
}

// A missing picture as large as the screen (a launch page's ground) leaves what lies under it as it is.
TEST_F(ViewDrawingTest, MissingFullScreenPictureCoversNothing) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    root->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 1));
    auto view = std::make_shared<UIImageView>(root->bounds());
    view->setImage(UIImage::emptyImageNamed("19-1 启动图6启动默认图"));
    root->addSubview(view);
    auto picture = draw(root).image;
    for (CGPoint point : {CGPointMake(1, 1), CGPointMake(160, 240), CGPointMake(318, 478)}) {
        EXPECT_EQ(drawnAt(*picture, point.x, point.y), (RGBA{0, 0, 0, 255})) << point.x << "," << point.y;
    }
}

TEST_F(ViewDrawingTest, PngRepresentationStartsWithThePngSignature) {
    auto bitmap = UIImage::bitmap(CGSizeMake(3, 2), 1, kRedPixel);
    std::string png = pngRepresentation(*bitmap);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto back = UIImage::imageWithData(png, 1);
    ASSERT_TRUE(back && back->hasPixels());
    EXPECT_EQ(back->pixelAt(2, 1), kRedPixel);
    EXPECT_TRUE(pngRepresentation(UIImage(CGSizeMake(3, 2), 1)).empty());
}

}  // namespace

namespace {

class WindowDrawingTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        root = std::make_shared<UIViewController>();
        root->view()->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        RunLoop::main().runUntilIdle();
    }
    void TearDown() override {
        AlertRegistry::reset();
        WindowTest::TearDown();
    }
    std::shared_ptr<UIViewController> root;
};

// A view that draws itself: a ground of `colour`, a blue bar half a point wide from 3 to 3.5 points
// across and a black half-point line across at 6.25 points down. It counts its drawing.
class PaintedPanel : public UIView {
  public:
    using UIView::UIView;
    void drawRect(const CGRect&) override {
        ++draws;
        if (auto* context = UIGraphicsGetCurrentContext()) {
            context->setFillColor(colour);
            context->fillRect(bounds());
            context->setFillColor(UIColor(0, 0, 1, 1));
            context->fillRect(CGRectMake(3, 0, 0.5, bounds().size.height));
            context->setStrokeColor(UIColor(0, 0, 0, 1));
            context->setLineWidth(0.5);
            context->strokeLine({0, 6.25}, {bounds().size.width, 6.25});
        }
    }
    UIColor colour{0, 1, 0, 1};
    int draws = 0;
};

// Custom drawing is made at the screen's pixels: its edges fall where the points put them, and a
// half-point bar or line is one pixel of the picture, not two or none.
TEST_F(WindowDrawingTest, CustomDrawingKeepsItsDetailAtTheScreenScale) {
    auto panel = std::make_shared<PaintedPanel>(CGRectMake(20, 20, 10, 10));
    root->view()->addSubview(panel);
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(panel->layer()->contents);
    EXPECT_EQ(panel->layer()->contents->size(), CGSizeMake(10, 10));
    EXPECT_EQ(panel->layer()->contents->pixelWidth(), 20);
    auto picture = drawWindow(*window, kDrawScale).image;
    // In pixels: the panel covers 40 to 59 both ways.
    struct Probe {
        const char* where;
        int x, y;
        RGBA expected;
    };
    for (const Probe& probe : {
             Probe{"left of the panel", 39, 50, kRedPixel},
             Probe{"its left edge", 40, 50, kGreenPixel},
             Probe{"its right edge", 59, 50, kGreenPixel},
             Probe{"right of the panel", 60, 50, kRedPixel},
             Probe{"left of the bar", 45, 50, kGreenPixel},
             Probe{"the bar", 46, 50, kBluePixel},
             Probe{"right of the bar", 47, 50, kGreenPixel},
             Probe{"above the line", 55, 51, kGreenPixel},
             Probe{"the line", 55, 52, {0, 0, 0, 255}},
             Probe{"below the line", 55, 53, kGreenPixel},
         }) {
        RGBA pixel = picture->pixelAt(probe.x, probe.y);
        EXPECT_TRUE(near(pixel, probe.expected, 0)) << probe.where << ": " << describePixel(pixel);
    }
}

// Pictures and fingerprints show what the view last drew and never draw it again: a changed state shows
// once the view is marked for display, and the fingerprint moves only when the drawing's pixels do.
TEST_F(WindowDrawingTest, CustomDrawingIsKeptUntilTheViewIsMarkedForDisplay) {
    auto panel = std::make_shared<PaintedPanel>(CGRectMake(20, 20, 10, 10));
    root->view()->addSubview(panel);
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(panel->draws, 1);
    std::uint64_t green = windowFingerprint(*window, kDrawScale);
    for (int i = 0; i < 3; ++i) {
        drawWindow(*window, kDrawScale);
        drawWindowRaw(*window, kDrawScale);
        EXPECT_EQ(windowFingerprint(*window, kDrawScale), green);
        RunLoop::main().runUntilIdle();
    }
    EXPECT_EQ(panel->draws, 1) << "drawn again without being asked";

    panel->colour = UIColor(0, 0, 1, 1);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(near(drawWindow(*window, kDrawScale).image->pixelAt(55, 50), kGreenPixel, 0))
        << "the picture keeps the last drawing until the view is marked";
    EXPECT_EQ(windowFingerprint(*window, kDrawScale), green);

    panel->setNeedsDisplay();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(panel->draws, 2);
    RGBA pixel = drawWindow(*window, kDrawScale).image->pixelAt(55, 50);
    EXPECT_TRUE(near(pixel, kBluePixel, 0)) << describePixel(pixel);
    std::uint64_t blue = windowFingerprint(*window, kDrawScale);
    EXPECT_NE(blue, green);

    // Drawn again to the same pixels: the same fingerprint.
    panel->setNeedsDisplay();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(panel->draws, 3);
    EXPECT_EQ(windowFingerprint(*window, kDrawScale), blue);
}

TEST_F(WindowDrawingTest, ScreenPresentedOverTheWindowHidesThePresenter) {
    auto picture = drawWindow(*window, kDrawScale).image;
    EXPECT_EQ(picture->pixelWidth(), 640);
    EXPECT_EQ(picture->pixelHeight(), 960);
    EXPECT_TRUE(near(drawnAt(*picture, 160, 240), kRedPixel, 0));
    // A screen whose view has no background of its own: the window's black shows, not the screen beneath.
    auto presented = std::make_shared<UIViewController>();
    root->presentViewController(presented, false, {});
    RunLoop::main().runUntilIdle();
    picture = drawWindow(*window, kDrawScale).image;
    EXPECT_TRUE(near(drawnAt(*picture, 160, 240), {0, 0, 0, 255}, 0))
        << describePixel(drawnAt(*picture, 160, 240));
}

// Each change that shows on screen gives the window another fingerprint, and the picture differs too; the
// same tree drawn again keeps its number, and so does a change nobody sees.
TEST_F(WindowDrawingTest, FingerprintFollowsWhatThePictureShows) {
    struct Parts {
        std::shared_ptr<UIView> box = std::make_shared<UIView>(CGRectMake(30, 30, 100, 60));
        std::shared_ptr<UILabel> label = std::make_shared<UILabel>(CGRectMake(30, 100, 200, 30));
        std::shared_ptr<UIScrollView> scroll = std::make_shared<UIScrollView>(CGRectMake(30, 150, 200, 100));
        std::shared_ptr<UIImageView> picture = std::make_shared<UIImageView>(CGRectMake(30, 270, 40, 40));
    };
    struct Case {
        const char* change;
        bool shows;
        std::function<void(Parts&)> apply;
        std::function<void(Parts&)> before = [](Parts&) {};
    };
    auto redBitmap = [] { return UIImage::bitmap(CGSizeMake(4, 4), 1, kRedPixel); };
    const Case cases[] = {
        {"background colour", true,
         [](Parts& p) { p.box->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1)); }},
        {"corner radius", true, [](Parts& p) { p.box->layer()->cornerRadius = 12; }},
        {"alpha", true, [](Parts& p) { p.box->setAlpha(0.5); }},
        {"moved by a point", true, [](Parts& p) { p.box->setFrame(CGRectMake(31, 30, 100, 60)); }},
        {"hidden", true, [](Parts& p) { p.box->setHidden(true); }},
        {"label text", true, [](Parts& p) { p.label->setText("第二集"); }},
        {"label colour", true, [](Parts& p) { p.label->setTextColor(UIColor::colorWithRed(1, 0, 0, 1)); }},
        {"label font", true, [](Parts& p) { p.label->setFont(UIFont::boldSystemFontOfSize(15)); }},
        {"scroll offset", true, [](Parts& p) { p.scroll->setContentOffset(CGPointMake(0, 30)); }},
        {"one pixel of the image", true,
         [redBitmap](Parts& p) {
             auto image = redBitmap();
             image->pixels()[5] = kGreenPixel;
             p.picture->setImage(image);
         }},
        {"the same pixels in a new image", false,
         [redBitmap](Parts& p) { p.picture->setImage(redBitmap()); }},
        {"text of a hidden label", false, [](Parts& p) { p.label->setText("看不见的字"); },
         [](Parts& p) { p.label->setHidden(true); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.change);
        auto view = root->view();
        for (const auto& subview : std::vector<UIViewPtr>(view->subviews())) {
            subview->removeFromSuperview();
        }
        Parts parts;
        parts.box->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
        parts.label->setText("第一集");
        parts.scroll->setContentSize(CGSizeMake(200, 400));
        auto band = std::make_shared<UIView>(CGRectMake(0, 20, 200, 40));
        band->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
        parts.scroll->addSubview(band);
        parts.picture->setImage(redBitmap());
        for (const UIViewPtr& subview :
             std::initializer_list<UIViewPtr>{parts.box, parts.label, parts.scroll, parts.picture}) {
            view->addSubview(subview);
        }
        each.before(parts);
        RunLoop::main().runUntilIdle();
        std::uint64_t before = windowFingerprint(*window, kDrawScale);
        EXPECT_EQ(windowFingerprint(*window, kDrawScale), before) << "the same tree drawn again";
        std::vector<std::uint32_t> pixelsBefore = drawWindowRaw(*window, kDrawScale).pixels;
        each.apply(parts);
        RunLoop::main().runUntilIdle();
        std::uint64_t after = windowFingerprint(*window, kDrawScale);
        bool pixelsChanged = drawWindowRaw(*window, kDrawScale).pixels != pixelsBefore;
        EXPECT_EQ(pixelsChanged, each.shows);
        EXPECT_EQ(after != before, each.shows);
    }
}

TEST_F(WindowDrawingTest, FingerprintChangesWithAnAlertAndTheWindowSize) {
    std::uint64_t plain = windowFingerprint(*window, kDrawScale);
    EXPECT_NE(windowFingerprint(*window, 1), plain);
    auto alert =
        UIAlertController::alertControllerWithTitle("提示", "网络不可用", UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("确定", UIAlertActionStyle::Default, nullptr));
    root->presentViewController(alert, false, {});
    RunLoop::main().runUntilIdle();
    std::uint64_t withAlert = windowFingerprint(*window, kDrawScale);
    EXPECT_NE(withAlert, plain);
    window->setFrame(CGRectMake(0, 0, 480, 320));
    RunLoop::main().runUntilIdle();
    EXPECT_NE(windowFingerprint(*window, kDrawScale), withAlert);
}

// Blue (the bar's tint) ink in a box of the picture, in points.
int tintInk(const UIImage& picture, double left, double top, double right, double bottom) {
    int ink = 0;
    for (int y = static_cast<int>(top * kDrawScale); y < static_cast<int>(bottom * kDrawScale); ++y) {
        for (int x = static_cast<int>(left * kDrawScale); x < static_cast<int>(right * kDrawScale); ++x) {
            RGBA p = picture.pixelAt(x, y);
            ink += p.b > 200 && p.r < 150;
        }
    }
    return ink;
}

TEST_F(WindowDrawingTest, PushedScreenShowsTheWayBackInTheNavigationBar) {
    auto first = std::make_shared<UIViewController>();
    first->setTitle("首页");
    auto navigation = UINavigationController::create(first);
    window->setRootViewController(navigation);
    RunLoop::main().runUntilIdle();
    // The bar's left end, chevron and back title; the bar lies under the status bar.
    first->view()->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    auto picture = drawWindow(*window, kDrawScale).image;
    EXPECT_EQ(tintInk(*picture, 0, 20, 100, 64), 0) << "the root screen has no way back";
    // The bar's light ground reaches up behind the status bar, over the red screen.
    RGBA underStatusBar = drawnAt(*picture, 100, 10);
    EXPECT_GT(underStatusBar.g, 200) << describePixel(underStatusBar);
    EXPECT_GT(underStatusBar.b, 200) << describePixel(underStatusBar);

    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    RunLoop::main().runUntilIdle();
    picture = drawWindow(*window, kDrawScale).image;
    EXPECT_GT(tintInk(*picture, 8, 20, 22, 64), 20) << "chevron";
    EXPECT_GT(tintInk(*picture, 26, 20, 70, 64), 20) << "the title of the screen beneath";

    auto& appearance = UIBarButtonItemAppearance::shared();
    auto saved = appearance;
    appearance.backButtonBackgroundImages[UIControlStateNormal] =
        UIImage::bitmap(CGSizeMake(20, 30), 2, kRedPixel)->resizableImageWithCapInsets({0, 15, 0, 0});
    appearance.backButtonTitleOffsetX = appearance.backButtonTitleOffsetY = -9223372036854775808.0;
    picture = drawWindow(*window, kDrawScale).image;
    appearance = saved;
    EXPECT_TRUE(near(drawnAt(*picture, 12, 42), kRedPixel, 0)) << describePixel(drawnAt(*picture, 12, 42));
    EXPECT_EQ(tintInk(*picture, 0, 20, 100, 64), 0) << "the title offset puts it out of sight";
}

TEST_F(WindowDrawingTest, AlertShowsAsALightBoxOverTheDimmedScreen) {
    auto alert =
        UIAlertController::alertControllerWithTitle("提示", "确定要删除吗？", UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel, nullptr));
    alert->addAction(UIAlertAction::actionWithTitle("删除", UIAlertActionStyle::Destructive, nullptr));
    root->presentViewController(alert, false, {});
    RunLoop::main().runUntilIdle();
    ASSERT_NE(AlertRegistry::topAlert(), nullptr);
    ViewPicture drawn = drawWindow(*window, kDrawScale);
    EXPECT_EQ(drawn.unknownGlyphs, 0);
    // Red dimmed by 40% black at the corner, the alert's light grey at its side.
    EXPECT_TRUE(near(drawnAt(*drawn.image, 5, 5), {153, 0, 0, 255}, 6))
        << describePixel(drawnAt(*drawn.image, 5, 5));
    EXPECT_TRUE(near(drawnAt(*drawn.image, 30, 240), {247, 247, 247, 255}, 6))
        << describePixel(drawnAt(*drawn.image, 30, 240));
    // The destructive button's title is red ink in the right half of the box's bottom row.
    int redInk = 0;
    for (int y = 200 * 2; y < 300 * 2; ++y) {
        for (int x = 165 * 2; x < 290 * 2; ++x) {
            redInk += near(drawn.image->pixelAt(x, y), {255, 59, 48, 255}, 40);
        }
    }
    EXPECT_GT(redInk, 50);
}

// While a text field is the first responder the keyboard covers the bottom of the screen: its grey panel
// with white keys, the return key blue for a search; once the field resigns the screen shows again.
TEST_F(WindowDrawingTest, KeyboardCoversTheBottomWhileATextFieldIsEditing) {
    const CGRect screen = UIScreen::mainScreen().bounds();
    UIScreen::mainScreen().setBounds(window->bounds());
    UIKeyboard::shared().reset();
    auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 30));
    field->returnKeyType = UIReturnKeyType::Search;
    root->view()->addSubview(field);
    const double top = 480 - UIKeyboard::shared().height;
    auto before = drawWindow(*window, kDrawScale).image;
    EXPECT_TRUE(near(drawnAt(*before, 2, top + 2), kRedPixel, 0));

    ASSERT_TRUE(field->becomeFirstResponder());
    auto editing = drawWindow(*window, kDrawScale);
    EXPECT_EQ(editing.unknownGlyphs, 0);
    const RGBA panel{209, 213, 219, 255};
    EXPECT_TRUE(near(drawnAt(*editing.image, 2, top + 2), panel, 2))
        << describePixel(drawnAt(*editing.image, 2, top + 2));
    EXPECT_TRUE(near(drawnAt(*editing.image, 160, 478), panel, 2))
        << describePixel(drawnAt(*editing.image, 160, 478));
    // The first key of the top row, beside its letter, and the search key at the right of the bottom row.
    EXPECT_TRUE(near(drawnAt(*editing.image, 6, top + 12), kWhitePixel, 2))
        << describePixel(drawnAt(*editing.image, 6, top + 12));
    EXPECT_TRUE(near(drawnAt(*editing.image, 315, top + 183), {0, 122, 255, 255}, 2))
        << describePixel(drawnAt(*editing.image, 315, top + 183));
    EXPECT_TRUE(near(drawnAt(*editing.image, 160, top - 2), kRedPixel, 0));

    field->resignFirstResponder();
    auto after = drawWindow(*window, kDrawScale).image;
    EXPECT_TRUE(near(drawnAt(*after, 2, top + 2), kRedPixel, 0));
    UIKeyboard::shared().reset();
    UIScreen::mainScreen().setBounds(screen);
}

}  // namespace

TEST_F(ViewDrawingTest, ALabelOfAVeryLongTextDrawsWhatItsFrameShowsInAMoment) {
    // Thirty thousand characters, as a synopsis or a comment of a reply may carry: the same unit over and
    // over, so that any stretch of it reads the same.
    const std::string unit = "很长的评论 long, ";
    std::string text;
    while (text.size() < 60000) {
        text += unit;
    }
    // A text that already overflows the frame, as much of the long one as shows there.
    std::string head;
    while (head.size() < 600) {
        head += unit;
    }
    struct Case {
        const char* what;
        int lines;
        NSLineBreakMode mode;
        NSTextAlignment alignment;
    };
    const Case cases[] = {
        {"two lines cut at the tail", 2, NSLineBreakMode::ByTruncatingTail, NSTextAlignment::Left},
        {"as many lines as fit", 0, NSLineBreakMode::ByWordWrapping, NSTextAlignment::Left},
        {"one line cut at the head", 1, NSLineBreakMode::ByTruncatingHead, NSTextAlignment::Left},
        {"one line clipped at its right", 1, NSLineBreakMode::ByClipping, NSTextAlignment::Right},
        {"one line cut in the middle", 1, NSLineBreakMode::ByTruncatingMiddle, NSTextAlignment::Center},
    };
    for (const auto& c : cases) {
        auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 180, 60));
        label->setFont(UIFont::systemFontOfSize(15));
        label->setNumberOfLines(c.lines);
        label->lineBreakMode = c.mode;
        label->textAlignment = c.alignment;
        auto root = ground(label);
        label->setText(head);
        auto expected = draw(root).image;
        label->setText(text);
        auto began = std::chrono::steady_clock::now();
        auto picture = draw(root).image;
        // Some forty seconds before; with room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5)) << c.what;
        int differing = 0;
        for (int y = 0; y < picture->pixelHeight(); ++y) {
            for (int x = 0; x < picture->pixelWidth(); ++x) {
                differing += picture->pixelAt(x, y) == expected->pixelAt(x, y) ? 0 : 1;
            }
        }
        EXPECT_EQ(differing, 0) << c.what;
    }
}
