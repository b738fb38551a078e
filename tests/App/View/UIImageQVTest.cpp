#include <gtest/gtest.h>

#include "App/View/UIImage+QV.h"
#include "platform/foundation/Bundle.h"
#include "tests/support/TestSupport.h"

namespace {

// The smallest pixel rectangle holding every painted (non-transparent) pixel.
CGRect paintedBox(const UIImage& image) {
    int minX = image.pixelWidth(), minY = image.pixelHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            if (image.pixelAt(x, y).a > 0) {
                minX = std::min(minX, x), minY = std::min(minY, y);
                maxX = std::max(maxX, x), maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) {
        return CGRectZero;
    }
    return CGRectMake(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

}  // namespace

TEST(ImageWithName, ScaleSuffixFollowsTheScreensShorterSide) {
    struct Case {
        CGRect bounds;
        const char* suffix;
    };
    for (const Case& c :
         {Case{CGRectMake(0, 0, 320, 568), "@2x"}, Case{CGRectMake(0, 0, 414, 736), "@2x"},
          Case{CGRectMake(0, 0, 736, 414), "@2x"}, Case{CGRectMake(0, 0, 640, 1136), "@2x"},
          Case{CGRectMake(0, 0, 768, 1024), "@3x"}, Case{CGRectMake(0, 0, 1024, 768), "@3x"}}) {
        EXPECT_EQ(imageScaleSuffixForScreen(c.bounds), c.suffix) << c.bounds.size.width;
    }
}

TEST(ImageWithName, ReadsFilesThenNamedImagesAndNeverGivesNone) {
    testing_support::TempHome home;
    auto dir = home.path() / "Resources";
    testing_support::writeFile(dir / "icon@2x.png", testing_support::pngPicture(40, 20));
    testing_support::writeFile(dir / "icon@3x.png", testing_support::pngPicture(90, 45));
    testing_support::writeFile(dir / "plain.png", testing_support::pngPicture(10, 12));
    testing_support::writeFile(dir / "ImageManifest.json", R"({"catalogued": [30, 10]})");
    Bundle::setMainBundle(std::make_shared<Bundle>(dir.string()));

    struct Case {
        const char* name;
        CGSize size;
        double scale;
    };
    // The default phone screen (375 points wide) takes the "@2x" file.
    for (const Case& c : {Case{"icon", {20, 10}, 2}, Case{"plain", {10, 12}, 1},
                          Case{"catalogued", {30, 10}, 2}, Case{"missing", {0, 0}, 1}}) {
        auto image = imageWithName(c.name);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->size(), c.size) << c.name;
        EXPECT_EQ(image->scale(), c.scale) << c.name;
    }
    auto missing = imageWithName("missing");
    EXPECT_TRUE(missing->isEmpty());
    EXPECT_EQ(missing->name(), "missing") << "a drawing of the stand-in names the picture asked for";
    Bundle::setMainBundle(nullptr);
}

TEST(ImageWithColor, FillsEveryPixelAtScaleOne) {
    UIColor colour(1, 0, 0, 0.5);
    auto image = imageWithColor(colour, CGSizeMake(3, 2));
    ASSERT_TRUE(image->hasPixels());
    EXPECT_EQ(image->size(), CGSizeMake(3, 2));
    EXPECT_EQ(image->scale(), 1);
    EXPECT_EQ(image->pixels().size(), 6u);
    for (const RGBA& pixel : image->pixels()) {
        EXPECT_EQ(pixel, rgbaFromColor(colour));
    }
}

TEST(ImageWithColor, SizeWithoutAreaGivesAnEmptyImage) {
    for (CGSize size : {CGSizeMake(0, 10), CGSizeMake(10, 0), CGSizeMake(0, 0)}) {
        auto image = imageWithColor(UIColor(0, 0, 1, 1), size);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->isEmpty());
        EXPECT_FALSE(image->hasPixels());
    }
}

TEST(ImageWithImage, ScalesDownKeepingAspectAndCentres) {
    struct Case {
        CGSize image;
        CGSize target;
        CGRect painted;
    };
    for (const Case& c : {
             Case{{200, 100}, {100, 100}, CGRectMake(0, 25, 100, 50)},
             Case{{50, 50}, {100, 100}, CGRectMake(25, 25, 50, 50)},
             Case{{40, 200}, {100, 100}, CGRectMake(40, 0, 20, 100)},
             Case{{400, 200}, {100, 80}, CGRectMake(0, 15, 100, 50)},
             Case{{100, 80}, {100, 80}, CGRectMake(0, 0, 100, 80)},
         }) {
        auto source = UIImage::bitmap(c.image, 1, {0, 128, 255, 255});
        auto fitted = imageWithImage(*source, c.target);
        ASSERT_TRUE(fitted->hasPixels());
        EXPECT_EQ(fitted->size(), c.target);
        EXPECT_EQ(fitted->scale(), 1);
        EXPECT_EQ(paintedBox(*fitted), c.painted) << c.image.width << "x" << c.image.height;
        EXPECT_EQ(fitted->pixelAt(static_cast<int>(c.painted.origin.x), static_cast<int>(c.painted.origin.y)),
                  (RGBA{0, 128, 255, 255}));
    }
}

TEST(ImageWithImage, TargetWithoutAreaGivesAnEmptyImage) {
    auto source = UIImage::bitmap({10, 10}, 1, {255, 0, 0, 255});
    auto fitted = imageWithImage(*source, CGSizeMake(0, 10));
    ASSERT_NE(fitted, nullptr);
    EXPECT_TRUE(fitted->isEmpty());
}
