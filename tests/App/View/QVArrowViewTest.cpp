/*
 * Checks an arrow view by drawing it into an off-screen image and comparing a coarse text picture
 * with the expected shape. The view reads its direction from the menu at each drawing, so one
 * arrow is reused while the test changes the menu. A view without a menu must leave the image
 * blank.
 */
#include "App/View/QVArrowView.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIImage.h"

namespace {

// Draws the arrow into a 20 x 20 context and samples it on a 5 x 5 grid (pixel centres 2.5, 6.5 ...
// 18.5): "#" where the translucent black is, "." where nothing was painted, "?" for anything else.
std::string drawnArt(QVArrowView& arrow) {
    // Not opaque and at scale 1, so unpainted pixels stay fully transparent and one point is
    // exactly one pixel.
    UIGraphicsBeginImageContextWithOptions(arrow.bounds().size, false, 1);
    arrow.drawRect(arrow.bounds());
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    std::string art;
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            // Samples pixels 2, 6, 10, 14 and 18 in both directions, which keeps clear of the
            // outer edges.
            RGBA pixel = image->pixelAt(2 + 4 * column, 2 + 4 * row);
            // Alpha 179 is 0.7 of 255, rounded up from 178.5. A half-covered edge pixel has
            // another alpha and shows as "?", which fails the comparison.
            art += pixel == RGBA{0, 0, 0, 179} ? '#' : pixel == RGBA{} ? '.' : '?';
        }
        art += '\n';
    }
    return art;
}

}  // namespace

TEST(QVArrowView, PointsTheWayItsMenuSays) {
    const std::string up =
        "..#..\n"
        "..#..\n"
        ".###.\n"
        ".###.\n"
        "#####\n";
    const std::string down =
        "#####\n"
        ".###.\n"
        ".###.\n"
        "..#..\n"
        "..#..\n";
    const std::string left =
        "....#\n"
        "..###\n"
        "#####\n"
        "..###\n"
        "....#\n";
    const std::string right =
        "#....\n"
        "###..\n"
        "#####\n"
        "###..\n"
        "#....\n";
    const std::string none = ".....\n.....\n.....\n.....\n.....\n";
    struct Case {
        long direction;
        std::string art;
    };
    auto menu = std::make_shared<QVArrowMenu>();
    EXPECT_EQ(menu->arrowDirection, 1);
    auto arrow = std::make_shared<QVArrowView>(CGRectMake(40, 50, 20, 20), menu);
    ASSERT_TRUE(arrow->backgroundColor());
    // The background has to be clear, or the corners around the triangle would show as a filled
    // square.
    EXPECT_EQ(arrow->backgroundColor()->alpha(), 0);
    for (const Case& c :
         {Case{1, up}, Case{2, down}, Case{3, left}, Case{4, right}, Case{7, up}, Case{0, none}}) {
        menu->arrowDirection = c.direction;
        EXPECT_EQ(drawnArt(*arrow), c.art) << "direction " << c.direction;
    }
}

TEST(QVArrowView, DrawsNothingWithoutAMenu) {
    auto loaded = std::make_shared<QVArrowView>();
    // This view is made without a frame, so the bounds are set by hand; drawnArt takes the size of
    // its image from them.
    loaded->setBounds(CGRectMake(0, 0, 20, 20));
    EXPECT_EQ(drawnArt(*loaded), ".....\n.....\n.....\n.....\n.....\n");
}
