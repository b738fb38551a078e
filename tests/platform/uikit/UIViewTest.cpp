#include "platform/uikit/UIView.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIWindow.h"

namespace {

class RecordingView : public UIView {
  public:
    using UIView::UIView;
    void didMoveToWindow() override { windowMoves.push_back(window() != nullptr); }
    std::vector<bool> windowMoves;
};

std::vector<long> tags(const UIView& view) {
    std::vector<long> out;
    for (const auto& subview : view.subviews()) {
        out.push_back(subview->tag);
    }
    return out;
}

UIViewPtr tagged(long tag, CGRect frame = CGRectZero) {
    auto view = std::make_shared<UIView>(frame);
    view->tag = tag;
    return view;
}

}  // namespace

TEST(UIView, HierarchyOrderingAndTags) {
    auto root = std::make_shared<UIView>();
    auto a = tagged(1), b = tagged(2), c = tagged(3), d = tagged(4);
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubviewBelow(c, a);
    root->insertSubviewAbove(d, a);
    EXPECT_EQ(tags(*root), (std::vector<long>{3, 1, 4, 2}));
    root->bringSubviewToFront(c);
    root->sendSubviewToBack(b);
    EXPECT_EQ(tags(*root), (std::vector<long>{2, 1, 4, 3}));

    auto nested = tagged(45961);
    d->addSubview(nested);
    EXPECT_EQ(root->viewWithTag(45961), nested);
    EXPECT_EQ(root->viewWithTag(10086), nullptr);

    // Moving a view to another parent takes it out of the first one.
    a->addSubview(nested);
    EXPECT_TRUE(d->subviews().empty());
    EXPECT_EQ(nested->superview(), a);

    // A view cannot become its own ancestor's parent.
    nested->addSubview(root);
    EXPECT_EQ(root->superview(), nullptr);

    a->removeFromSuperview();
    EXPECT_EQ(tags(*root), (std::vector<long>{2, 4, 3}));
    EXPECT_EQ(a->superview(), nullptr);
}

TEST(UIView, WindowMovesReachTheWholeSubtree) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    auto container = std::make_shared<RecordingView>();
    auto leaf = std::make_shared<RecordingView>();
    container->addSubview(leaf);
    window->addSubview(container);
    EXPECT_EQ(leaf->window(), window);
    container->removeFromSuperview();
    EXPECT_EQ(leaf->window(), nullptr);
    EXPECT_EQ(leaf->windowMoves, (std::vector<bool>{true, false}));
    EXPECT_EQ(container->windowMoves, (std::vector<bool>{true, false}));
}

TEST(UIView, HitTestingSkipsHiddenAndDisabledViewsAndPrefersTheTopmost) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 300, 300));
    auto lower = tagged(1, CGRectMake(0, 0, 200, 200));
    auto upper = tagged(2, CGRectMake(100, 100, 200, 200));
    auto inner = tagged(3, CGRectMake(10, 10, 20, 20));
    root->addSubview(lower);
    root->addSubview(upper);
    upper->addSubview(inner);

    struct Case {
        CGPoint point;
        long expectedTag;
    };
    for (const Case& c : {Case{{50, 50}, 1}, Case{{150, 150}, 2}, Case{{115, 115}, 3}, Case{{290, 10}, 0}}) {
        auto hit = root->hitTest(c.point);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->tag, c.expectedTag) << c.point.x << "," << c.point.y;
    }
    upper->setHidden(true);
    EXPECT_EQ(root->hitTest({150, 150})->tag, 1);
    upper->setHidden(false);
    upper->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({115, 115})->tag, 1);
    EXPECT_EQ(root->hitTest({400, 10}), nullptr);
}

TEST(UIView, ConvertsPointsThroughOffsetsAndScrolledBounds) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    auto scroller = std::make_shared<UIView>(CGRectMake(0, 64, 375, 603));
    auto content = std::make_shared<UIView>(CGRectMake(10, 500, 100, 100));
    root->addSubview(scroller);
    scroller->addSubview(content);
    scroller->setBounds(CGRectMake(0, 400, 375, 603));
    CGPoint inRoot = content->convertPointToView({5, 5}, root.get());
    EXPECT_DOUBLE_EQ(inRoot.x, 15);
    EXPECT_DOUBLE_EQ(inRoot.y, 64 + 500 - 400 + 5);
    CGPoint back = content->convertPointFromView(inRoot, nullptr);
    EXPECT_DOUBLE_EQ(back.x, 5);
    EXPECT_DOUBLE_EQ(back.y, 5);
}

TEST(UIView, FlexibleWidthFollowsTheParentSize) {
    auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 320, 100));
    auto bar = std::make_shared<UIView>(CGRectMake(10, 60, 300, 40));
    bar->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin;
    parent->addSubview(bar);
    parent->setFrame(CGRectMake(0, 0, 375, 200));
    EXPECT_EQ(bar->frame(), CGRectMake(10, 160, 355, 40));
}

TEST(CALayer, AnimationsEndOnTheRunLoopClockOrWhenRemoved) {
    RunLoop& loop = RunLoop::main();
    loop.reset();
    loop.setManualClock(true);
    auto view = std::make_shared<UIView>();
    std::vector<std::pair<std::string, bool>> stops;
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->duration = 0.3;
    fade->completion = [&](bool finished) { stops.emplace_back("fade", finished); };
    auto spin = CAKeyframeAnimation::animationWithKeyPath("transform.rotation");
    spin->duration = 1;
    spin->repeatCount = HUGE_VAL;
    spin->completion = [&](bool finished) { stops.emplace_back("spin", finished); };
    view->layer()->addAnimation(fade, "fade");
    view->layer()->addAnimation(spin, "buffering rotation");

    loop.advance(0.29);
    EXPECT_TRUE(stops.empty());
    loop.advance(0.02);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0], std::make_pair(std::string("fade"), true));
    EXPECT_EQ(view->layer()->animationForKey("fade"), nullptr);

    loop.advance(100);
    EXPECT_NE(view->layer()->animationForKey("buffering rotation"), nullptr);
    view->layer()->removeAllAnimations();
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[1], std::make_pair(std::string("spin"), false));
    loop.reset();
}
