#include <gtest/gtest.h>

#include "App/View/CALayer+QV.h"
#include "App/View/QVBaseViewController.h"
#include "App/View/UIWindow+QV.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

TEST(LayerBorderColour, SetsAndReadsTheBorderColour) {
    CALayer layer;
    EXPECT_EQ(borderUIColor(layer), nullptr);
    setBorderUIColor(layer, UIColor::colorWithHexString("666666"));
    ASSERT_TRUE(layer.borderColor);
    EXPECT_EQ(layer.borderColor->hexString(), "#666666");
    auto read = borderUIColor(layer);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, *UIColor::colorWithHexString("#666666"));
    setBorderUIColor(layer, nullptr);
    EXPECT_EQ(layer.borderColor, nullptr);
    EXPECT_EQ(*abc(layer), UIColor(1, 0, 0, 1));
}

TEST(WindowSnapshot, PaintsVisibleViewsAtTheScreenScale) {
    ASSERT_EQ(UIScreen::mainScreen().scale(), 2);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 10, 8));
    window->setBackgroundColor(UIColor::whiteColor());
    window->setHidden(false);
    auto panel = std::make_shared<UIView>(CGRectMake(2, 2, 6, 4));
    panel->setBackgroundColor(UIColor::colorWithHexString("c5242b"));
    window->addSubview(panel);
    auto inner = std::make_shared<UIView>(CGRectMake(1, 1, 2, 2));
    inner->setBackgroundColor(UIColor::colorWithHexString("0000ff"));
    panel->addSubview(inner);
    auto hidden = std::make_shared<UIView>(CGRectMake(0, 0, 10, 8));
    hidden->setBackgroundColor(UIColor::blackColor());
    hidden->setHidden(true);
    window->addSubview(hidden);

    auto image = snapshotScreenWithGL(*window);
    ASSERT_TRUE(image && image->hasPixels());
    EXPECT_EQ(image->size(), CGSizeMake(10, 8));
    EXPECT_EQ(image->pixelWidth(), 20);
    struct Probe {
        CGPoint point;
        RGBA colour;
    };
    for (const Probe& p : {Probe{{0.5, 0.5}, {255, 255, 255, 255}}, Probe{{2.5, 2.5}, {197, 36, 43, 255}},
                           Probe{{3.5, 3.5}, {0, 0, 255, 255}}, Probe{{7.5, 5.5}, {197, 36, 43, 255}},
                           Probe{{9.5, 7.5}, {255, 255, 255, 255}}}) {
        EXPECT_EQ(image->colorAtPoint(p.point), p.colour) << p.point.x << "," << p.point.y;
    }
}

TEST(QVBaseViewController, StaysInPortrait) {
    QVBaseViewController controller;
    EXPECT_FALSE(controller.shouldAutorotate());
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 2u);
}

namespace {

class TurningPage : public UIViewController {
  public:
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return UIInterfaceOrientationMaskAll; }
};

}  // namespace

// Every navigation stack answers as the page on its top; an empty one does not turn and stays upright.
TEST(NavigationRotation, TheTopPageAnswersAndAnEmptyStackStaysInPortrait) {
    auto stack = UINavigationController::create(std::make_shared<TurningPage>());
    EXPECT_TRUE(stack->shouldAutorotate());
    EXPECT_EQ(stack->supportedInterfaceOrientations(), UIInterfaceOrientationMaskAll);
    stack->pushViewController(std::make_shared<QVBaseViewController>(), false);
    EXPECT_FALSE(stack->shouldAutorotate());
    EXPECT_EQ(stack->supportedInterfaceOrientations(), 2u);

    stack->setViewControllers({}, false);
    EXPECT_FALSE(stack->shouldAutorotate());
    EXPECT_EQ(stack->supportedInterfaceOrientations(), 2u);
}
