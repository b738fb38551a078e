/*
 * Checks how UIView and CALayer behave by building small view trees and reading back their order,
 * geometry, hit targets, painted pixels and animation callbacks. Hierarchy, geometry and
 * autoresizing results are read straight after the call that causes them. Drawing and timed
 * animations depend on the main run loop instead, so those tests switch it to a manual clock and
 * move time with advance. That loop is shared by the whole process, which is why a test that uses
 * it resets it at both the start and the end. Small subclasses record callbacks or supply their
 * own painting and backing layer.
 */
#include "platform/uikit/UIView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"

namespace {

class RecordingView : public UIView {
  public:
    using UIView::UIView;
    // Stores whether a window is set at the moment of the callback, so joining a window appends
    // true and leaving one appends false. This relies on window() being updated before the
    // callback runs.
    void didMoveToWindow() override { windowMoves.push_back(window() != nullptr); }
    std::vector<bool> windowMoves;
};

// Lists direct subviews only, in back-to-front order, so one vector comparison checks both
// membership and stacking.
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
    // The order goes from 1,2 to 3,1,2 here, then to 3,1,4,2 once d is placed just above a.
    root->insertSubviewBelow(c, a);
    root->insertSubviewAbove(d, a);
    EXPECT_EQ(tags(*root), (std::vector<long>{3, 1, 4, 2}));
    // Bringing 3 to the front gives 1,4,2,3, and sending 2 to the back then gives 2,1,4,3.
    root->bringSubviewToFront(c);
    root->sendSubviewToBack(b);
    EXPECT_EQ(tags(*root), (std::vector<long>{2, 1, 4, 3}));

    auto nested = tagged(45961);
    d->addSubview(nested);
    // The match is a grandchild of root, so the search has to go deeper than direct subviews.
    EXPECT_EQ(root->viewWithTag(45961), nested);
    EXPECT_EQ(root->viewWithTag(10086), nullptr);

    // Moving a view to another parent takes it out of the first one.
    a->addSubview(nested);
    EXPECT_TRUE(d->subviews().empty());
    EXPECT_EQ(nested->superview(), a);

    // A view cannot become its own ancestor's parent.
    nested->addSubview(root);
    // The call above is ignored because root is already an ancestor of nested through a; accepting
    // it would close a loop in the tree.
    EXPECT_EQ(root->superview(), nullptr);

    a->removeFromSuperview();
    EXPECT_EQ(tags(*root), (std::vector<long>{2, 4, 3}));
    EXPECT_EQ(a->superview(), nullptr);
}

TEST(UIView, WindowMovesReachTheWholeSubtree) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    auto container = std::make_shared<RecordingView>();
    auto leaf = std::make_shared<RecordingView>();
    // Joined before there is a window, so this step records nothing; the leaf's first entry comes
    // when its container enters the window.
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
    // The point 150,150 lies in both siblings, and upper wins because it was added later. The
    // point 115,115 is 15,15 inside upper, which falls in inner's 10 to 30 range. The point 290,10
    // misses both siblings and lands on root, whose tag is still the default 0.
    for (const Case& c : {Case{{50, 50}, 1}, Case{{150, 150}, 2}, Case{{115, 115}, 3}, Case{{290, 10}, 0}}) {
        auto hit = root->hitTest(c.point);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->tag, c.expectedTag) << c.point.x << "," << c.point.y;
    }
    upper->setHidden(true);
    EXPECT_EQ(root->hitTest({150, 150})->tag, 1);
    upper->setHidden(false);
    upper->setUserInteractionEnabled(false);
    // Disabling upper also takes its child out of hit testing: this point gave inner before and
    // now falls through to lower.
    EXPECT_EQ(root->hitTest({115, 115})->tag, 1);
    // Outside root's own bounds there is no fallback to root, so the result is null.
    EXPECT_EQ(root->hitTest({400, 10}), nullptr);
}

TEST(UIView, ConvertsPointsThroughOffsetsAndScrolledBounds) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    auto scroller = std::make_shared<UIView>(CGRectMake(0, 64, 375, 603));
    auto content = std::make_shared<UIView>(CGRectMake(10, 500, 100, 100));
    root->addSubview(scroller);
    scroller->addSubview(content);
    // Moving the bounds origin to y 400 scrolls the content up by 400 and leaves the scroller's
    // place in root alone. The content's y of 5 becomes 505 in the scroller, 105 after scrolling
    // and 169 in root.
    scroller->setBounds(CGRectMake(0, 400, 375, 603));
    CGPoint inRoot = content->convertPointToView({5, 5}, root.get());
    EXPECT_DOUBLE_EQ(inRoot.x, 15);
    EXPECT_DOUBLE_EQ(inRoot.y, 64 + 500 - 400 + 5);
    // With no window in this tree, a null view stands for the top of the hierarchy, here root, so
    // the round trip returns to 5,5.
    CGPoint back = content->convertPointFromView(inRoot, nullptr);
    EXPECT_DOUBLE_EQ(back.x, 5);
    EXPECT_DOUBLE_EQ(back.y, 5);
}

TEST(UIView, TransformsTurnAndScaleAboutTheCenterInFramesHitsAndConversions) {
    RunLoop::main().reset();
    RunLoop::main().setManualClock(true);
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto view = std::make_shared<UIView>(CGRectMake(100, 100, 100, 50));
    root->addSubview(view);
    auto inner = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    view->addSubview(inner);
    struct Case {
        const char* name;
        CGAffineTransform transform;
        CGRect frame;
        // Where the view's top-left corner lands in the root.
        CGPoint origin;
        // Lies within the 10 by 10 child at the view's top-left corner, so the expected hit is the
        // child and not the view itself.
        CGPoint hitInside;
        // Lies outside the transformed view but still in root. For the turned and moved cases it
        // is inside the untransformed frame, so a hit test that ignored the transform would fail.
        CGPoint missOutside;
    };
    // Expected values come from the fixed center 150,125. In the quarter turn the corner offset
    // -50,-25 becomes 25,-50, which lands at 175,75. In the last case the translation is applied
    // before the scale, so 5 becomes 10 and the frame's x goes from 50 to 60.
    const Case cases[] = {
        {"identity", CGAffineTransformIdentity, {{100, 100}, {100, 50}}, {100, 100}, {105, 105}, {95, 105}},
        {"scale 2", CGAffineTransformMakeScale(2, 2), {{50, 75}, {200, 100}}, {50, 75}, {55, 80}, {45, 80}},
        {"quarter turn",
         CGAffineTransformMakeRotation(M_PI / 2),
         {{125, 75}, {50, 100}},
         {175, 75},
         {170, 80},
         {105, 105}},
        {"moved",
         CGAffineTransformMakeTranslation(10, -20),
         {{110, 80}, {100, 50}},
         {110, 80},
         {115, 85},
         {105, 135}},
        {"scaled then moved",
         CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 2), 5, 0),
         {{60, 75}, {200, 100}},
         {60, 75},
         {65, 80},
         {55, 80}},
    };
    // A tolerance is needed because the sine and cosine of M_PI / 2 are not exact in floating
    // point.
    auto near = [](CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-9; };
    for (const auto& c : cases) {
        view->setTransform(c.transform);
        CGRect frame = view->frame();
        EXPECT_TRUE(near(frame.origin, c.frame.origin) &&
                    std::fabs(frame.size.width - c.frame.size.width) < 1e-9 &&
                    std::fabs(frame.size.height - c.frame.size.height) < 1e-9)
            << c.name;
        // Bounds and center must not change with the transform; setTransform also replaces the
        // previous value, so cases do not build on each other.
        EXPECT_EQ(view->bounds(), CGRectMake(0, 0, 100, 50)) << c.name;
        EXPECT_EQ(view->center(), CGPointMake(150, 125)) << c.name;
        EXPECT_TRUE(near(view->convertPointToView({0, 0}, nullptr), c.origin)) << c.name;
        EXPECT_TRUE(near(view->convertPointFromView(c.origin, root.get()), {0, 0})) << c.name;
        // The child inside follows its parent's transform.
        EXPECT_TRUE(near(inner->convertPointToView({0, 0}, root.get()), c.origin)) << c.name;
        CGRect box = view->convertRectToView(view->bounds(), nullptr);
        EXPECT_TRUE(near(box.origin, frame.origin) && std::fabs(box.size.width - frame.size.width) < 1e-9)
            << c.name;
        EXPECT_EQ(root->hitTest(c.hitInside), inner) << c.name;
        EXPECT_EQ(root->hitTest(c.missOutside), root) << c.name;
    }

    // A frame set on a transformed view places the untransformed view, as layout does.
    view->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
    // The center becomes 100,50 and the bounds 200 by 100; halving about that center gives the
    // frame 50,25,100,50.
    view->setFrame(CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(view->bounds(), CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(view->frame(), CGRectMake(50, 25, 100, 50));

    // Changed inside an animation block, the transform animates.
    UIView::animateWithDuration(0.3, [&] { view->setTransform(CGAffineTransformIdentity); });
    EXPECT_TRUE(view->layer()->animationForKey("transform"));
    // The frame already reports the final value although the clock has not advanced; the animation
    // does not delay the model state.
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 200, 100));
    RunLoop::main().reset();
}

namespace {
// Paints its left half red; counts its drawing.
class HalfRed : public UIView {
  public:
    using UIView::UIView;
    void drawRect(const CGRect& rect) override {
        // Counted before the context check, so a call without a current context still shows up in
        // the tests.
        ++draws;
        drawnRect = rect;
        if (auto context = UIGraphicsGetCurrentContext()) {
            context->setFillColor(UIColor(1, 0, 0, 1));
            context->fillRect(CGRectMake(0, 0, bounds().size.width / 2, bounds().size.height));
        }
    }
    int draws = 0;
    CGRect drawnRect;
};

class SpecialLayer : public CALayer {};

class SpecialView : public UIView {
  public:
    using UIView::UIView;
    // A base constructor cannot reach this override in C++, so the view can only obtain this layer
    // once construction is done.
    std::shared_ptr<CALayer> layerClass() const override { return std::make_shared<SpecialLayer>(); }
};
}  // namespace

TEST(UIView, DrawingViewsPaintTheirLayerWhenShownAndWhenAsked) {
    RunLoop::main().reset();
    RunLoop::main().setManualClock(true);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto view = std::make_shared<HalfRed>(CGRectMake(10, 10, 40, 20));
    view->setNeedsDisplay();
    // Advancing by zero runs the pending display pass without moving time.
    RunLoop::main().advance(0);
    EXPECT_EQ(view->draws, 0) << "not in a window";

    window->addSubview(view);
    EXPECT_EQ(view->draws, 0) << "drawn in the display pass, not at once";
    RunLoop::main().advance(0);
    ASSERT_EQ(view->draws, 1);
    EXPECT_EQ(view->drawnRect, CGRectMake(0, 0, 40, 20));
    auto contents = view->layer()->contents;
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->size(), CGSizeMake(40, 20));
    EXPECT_EQ(contents->colorAtPoint({5, 10}), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(contents->colorAtPoint({35, 10}), RGBA{});

    // Asking twice before the pass draws once; nothing asked, nothing drawn.
    view->setNeedsDisplay();
    view->setNeedsDisplay();
    RunLoop::main().advance(0);
    RunLoop::main().advance(0);
    EXPECT_EQ(view->draws, 2);
    // Counts explicit requests, not draws: one made before the view had a window and two just
    // above. The draw caused by entering the window is not included.
    EXPECT_EQ(view->displayRequestCount(), 3);

    // Resized, it draws again only when its content mode says so.
    view->setFrame(CGRectMake(10, 10, 60, 20));
    RunLoop::main().advance(0);
    EXPECT_EQ(view->draws, 2);
    view->contentMode = UIViewContentMode::Redraw;
    view->setFrame(CGRectMake(10, 10, 80, 20));
    RunLoop::main().advance(0);
    EXPECT_EQ(view->draws, 3);
    EXPECT_EQ(view->layer()->contents->size(), CGSizeMake(80, 20));

    // A plain view has nothing to paint.
    auto plain = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    window->addSubview(plain);
    RunLoop::main().advance(0);
    EXPECT_FALSE(plain->layer()->contents);

    // layerClass gives the backing layer, which keeps what the view set on it.
    auto special = std::make_shared<SpecialView>(CGRectMake(0, 0, 10, 10));
    // Set before the test first asks for the layer, so the values must still reach the custom
    // layer.
    special->setAlpha(0.5);
    special->setClipsToBounds(true);
    EXPECT_TRUE(std::dynamic_pointer_cast<SpecialLayer>(special->layer()));
    EXPECT_EQ(special->layer()->opacity, 0.5);
    EXPECT_TRUE(special->layer()->masksToBounds);
    EXPECT_FALSE(std::dynamic_pointer_cast<SpecialLayer>(plain->layer()));
    RunLoop::main().reset();
}

TEST(UIView, FlexibleWidthFollowsTheParentSize) {
    auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 320, 100));
    auto bar = std::make_shared<UIView>(CGRectMake(10, 60, 300, 40));
    bar->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin;
    parent->addSubview(bar);
    parent->setFrame(CGRectMake(0, 0, 375, 200));
    // The parent grows by 55 in width and 100 in height. The flexible width takes the 55, giving
    // 355, and the flexible top margin takes the 100, giving 160, while the left margin and height
    // stay fixed.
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
    // Repeats without end, so only removal can stop this animation.
    spin->repeatCount = HUGE_VAL;
    spin->completion = [&](bool finished) { stops.emplace_back("spin", finished); };
    view->layer()->addAnimation(fade, "fade");
    view->layer()->addAnimation(spin, "buffering rotation");

    // Just short of the 0.3 second duration; the next step brings the clock to 0.31, past the end.
    loop.advance(0.29);
    EXPECT_TRUE(stops.empty());
    loop.advance(0.02);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0], std::make_pair(std::string("fade"), true));
    // A finished animation is also taken off the layer, not merely reported.
    EXPECT_EQ(view->layer()->animationForKey("fade"), nullptr);

    loop.advance(100);
    EXPECT_NE(view->layer()->animationForKey("buffering rotation"), nullptr);
    // Removal calls the completion at once, with false, without another advance of the loop.
    view->layer()->removeAllAnimations();
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[1], std::make_pair(std::string("spin"), false));
    loop.reset();
}
