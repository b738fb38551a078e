// Blur views drawn as a blur of what lies under them: colours run into each other across an edge under the
// view, stay put outside it, and the system styles lay their tint over the blur.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/FXBlurView.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "platform/uikit/draw/ViewDrawing.h"

namespace {

constexpr double kScale = 2;

RGBA at(const UIImage& picture, double x, double y) {
    return picture.pixelAt(static_cast<int>(x * kScale), static_cast<int>(y * kScale));
}

std::string describe(RGBA p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// 200 x 100: red on the left half, blue on the right; `cover` lies over the middle, 40 to 160 across.
std::shared_ptr<UIView> redBlueUnder(const std::shared_ptr<UIView>& cover) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
    auto red = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    red->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    auto blue = std::make_shared<UIView>(CGRectMake(100, 0, 100, 100));
    blue->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
    root->addSubview(red);
    root->addSubview(blue);
    cover->setFrame(CGRectMake(40, 0, 120, 100));
    root->addSubview(cover);
    return root;
}

class BlurDrawing : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::main().reset(); }
    void TearDown() override { RunLoop::main().reset(); }
};

}  // namespace

TEST_F(BlurDrawing, ALiveBlurRunsTheColoursUnderItIntoEachOtherAndLeavesTheRestAlone) {
    auto blur = std::make_shared<FXBlurView>();
    blur->blurRadius = 16;
    blur->tintColor = UIColor::clearColor();
    auto picture = drawViewHierarchy(*redBlueUnder(blur), kScale).image;
    ASSERT_TRUE(picture);
    // Either side of the edge both colours show.
    for (double x : {97.0, 103.0}) {
        RGBA p = at(*picture, x, 50);
        EXPECT_GT(p.r, 60) << x << " " << describe(p);
        EXPECT_GT(p.b, 60) << x << " " << describe(p);
    }
    RGBA left = at(*picture, 97, 50);
    RGBA right = at(*picture, 103, 50);
    EXPECT_GT(left.r, right.r) << "the blur keeps more red on the red side";
    // Far from the edge under the blur, and outside the blur, the colours stay.
    EXPECT_GT(at(*picture, 50, 50).r, 240);
    EXPECT_LT(at(*picture, 50, 50).b, 15);
    for (double x : {20.0, 39.0}) {
        RGBA p = at(*picture, x, 50);
        EXPECT_EQ(p.r, 255) << x;
        EXPECT_EQ(p.b, 0) << x;
    }
    EXPECT_EQ(at(*picture, 170, 50).b, 255);
    EXPECT_EQ(at(*picture, 170, 50).r, 0);
}

TEST_F(BlurDrawing, TheSystemStylesTintTheBlur) {
    struct Case {
        UIBlurEffectStyle style;
        bool darker;
    };
    for (const Case& c : {Case{UIBlurEffectStyle::Dark, true}, Case{UIBlurEffectStyle::Light, false},
                          Case{UIBlurEffectStyle::ExtraLight, false}}) {
        auto effect = std::make_shared<UIVisualEffectView>(UIBlurEffect::effectWithStyle(c.style));
        auto picture = drawViewHierarchy(*redBlueUnder(effect), kScale).image;
        ASSERT_TRUE(picture);
        RGBA p = at(*picture, 100, 50);
        SCOPED_TRACE(describe(p));
        // Mixed across the edge either way.
        EXPECT_GT(p.r, 40);
        EXPECT_GT(p.b, 40);
        if (c.darker) {
            EXPECT_LT(p.r + p.g + p.b, 160);
        } else {
            EXPECT_GT(p.g, 60) << "a light tint whitens the mix";
        }
    }
}
