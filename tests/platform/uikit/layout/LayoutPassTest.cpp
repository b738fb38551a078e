#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/layout/LayoutSystem.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

using A = NSLayoutAttribute;
using R = NSLayoutRelation;

NSLayoutConstraintPtr pin(const UIViewPtr& view, A attribute, R relation, const UIViewPtr& other,
                          A otherAttribute, double constant = 0, double multiplier = 1) {
    auto constraint = NSLayoutConstraint::constraintWithItem(view, attribute, relation, other, otherAttribute,
                                                             multiplier, constant);
    view->addConstraint(constraint);
    return constraint;
}

NSLayoutConstraintPtr size(const UIViewPtr& view, A attribute, R relation, double constant,
                           UILayoutPriority priority = UILayoutPriorityRequired) {
    auto constraint = NSLayoutConstraint::constraintWithItem(view, attribute, relation, nullptr,
                                                             A::NotAnAttribute, 1, constant);
    constraint->setPriority(priority);
    view->addConstraint(constraint);
    return constraint;
}

UIViewPtr child(const UIViewPtr& parent) {
    auto view = std::make_shared<UIView>();
    view->translatesAutoresizingMaskIntoConstraints = false;
    parent->addSubview(view);
    return view;
}

class LayoutPass : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        root = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override { RunLoop::main().reset(); }

    UIViewPtr root;
};

}  // namespace

TEST_F(LayoutPass, ARefusedRequiredWidthLeavesTheOtherConstraintsInForce) {
    auto bar = child(root);
    pin(bar, A::Left, R::GreaterThanOrEqual, root, A::Left);
    auto withinRoot = pin(bar, A::Right, R::LessThanOrEqual, root, A::Right);
    pin(bar, A::Top, R::Equal, root, A::Top);
    size(bar, A::Height, R::Equal, 10);
    size(bar, A::Width, R::Equal, 400);
    testing::internal::CaptureStderr();
    root->layoutIfNeeded();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("UIView.width == 400"), std::string::npos) << log;
    CGRect frame = bar->frame();
    EXPECT_GE(frame.origin.x, 0);
    EXPECT_LE(CGRectGetMaxX(frame), 375);
    EXPECT_EQ(frame.origin.y, 0);
    EXPECT_EQ(frame.size.height, 10);

    // Once what it conflicted with goes, the refused constraint takes effect.
    bar->removeConstraint(withinRoot);
    root->layoutIfNeeded();
    EXPECT_EQ(bar->frame().size.width, 400);
    EXPECT_GE(bar->frame().origin.x, 0);
}

TEST_F(LayoutPass, AHigherPriorityWinsOverSeveralLowerOnes) {
    auto a = child(root);
    auto b = child(root);
    auto c = child(root);
    size(a, A::Height, R::Equal, 30, 800);
    for (const auto& other : {b, c}) {
        size(other, A::Height, R::Equal, 50, 799);
        pin(other, A::Height, R::Equal, a, A::Height);
    }
    for (const auto& view : {a, b, c}) {
        pin(view, A::Left, R::Equal, root, A::Left);
        pin(view, A::Top, R::Equal, root, A::Top);
        size(view, A::Width, R::Equal, 10);
    }
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame().size.height, 30);
    EXPECT_EQ(b->frame().size.height, 30);
    EXPECT_EQ(c->frame().size.height, 30);
}

TEST_F(LayoutPass, PrioritiesFromOneToNineHundredNinetyNineSolveWithoutError) {
    // Two boxes kept inside the root, with wishes they cannot all have, at priorities far apart.
    std::vector<UIViewPtr> boxes;
    for (int i = 0; i < 2; ++i) {
        auto box = child(root);
        pin(box, A::Left, R::GreaterThanOrEqual, root, A::Left);
        pin(box, A::Top, R::GreaterThanOrEqual, root, A::Top);
        pin(box, A::Right, R::LessThanOrEqual, root, A::Right);
        pin(box, A::Bottom, R::LessThanOrEqual, root, A::Bottom);
        size(box, A::Width, R::GreaterThanOrEqual, 0);
        size(box, A::Height, R::GreaterThanOrEqual, 0);
        boxes.push_back(box);
    }
    auto& a = boxes[0];
    auto& b = boxes[1];
    pin(a, A::Right, R::Equal, root, A::Right, 154.81)->setPriority(3);
    pin(b, A::Right, R::Equal, root, A::Right, 156.18)->setPriority(5);
    pin(a, A::CenterY, R::LessThanOrEqual, b, A::CenterY, -110.97, 0.1)->setPriority(999);
    pin(b, A::Bottom, R::LessThanOrEqual, root, A::Top, -65.76)->setPriority(2);
    EXPECT_NO_THROW(root->layoutIfNeeded());
    // The strongest wish, a's centre far above b's, takes a to the top and b to the bottom.
    EXPECT_EQ(a->frame().origin.y, 0);
    EXPECT_EQ(a->frame().size.height, 0);
    EXPECT_EQ(CGRectGetMaxX(a->frame()), 375);
    EXPECT_EQ(b->frame().origin.y, 667);
    EXPECT_EQ(CGRectGetMaxX(b->frame()), 375);
}

TEST_F(LayoutPass, EdgesPinnedToAScrollViewBindItsContentSize) {
    auto scroll = std::make_shared<UIScrollView>();
    scroll->translatesAutoresizingMaskIntoConstraints = false;
    root->addSubview(scroll);
    mas_makeConstraints(scroll, [&](MASConstraintMaker& make) { make.edges().equalTo(root); });
    auto content = child(scroll);
    mas_makeConstraints(content, [&](MASConstraintMaker& make) {
        make.edges().equalTo(scroll);
        make.width().equalTo(scroll);
        make.height().equalTo(2000.0);
    });
    auto footer = child(content);
    mas_makeConstraints(footer, [&](MASConstraintMaker& make) {
        make.left().right().bottom().equalTo(content);
        make.height().equalTo(50.0);
    });
    // Pinned to a view outside the scroll view, a bar stays where that view is while the content scrolls.
    auto sticky = child(content);
    mas_makeConstraints(sticky, [&](MASConstraintMaker& make) {
        make.top().equalTo(root);
        make.left().right().equalTo(content);
        make.height().equalTo(44.0);
    });
    testing::internal::CaptureStderr();
    root->layoutIfNeeded();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(sticky->frame(), CGRectMake(0, 0, 375, 44));
    EXPECT_EQ(scroll->frame(), CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 375, 2000));
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(375, 2000));
    EXPECT_EQ(footer->frame(), CGRectMake(0, 1950, 375, 50));

    // Scrolling moves the bounds, not the content; a taller content grows the content size.
    scroll->setContentOffset({0, 300});
    mas_updateConstraints(content, [&](MASConstraintMaker& make) { make.height().equalTo(2400.0); });
    root->layoutIfNeeded();
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 375, 2400));
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(375, 2400));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 300));
    EXPECT_EQ(sticky->frame(), CGRectMake(0, 300, 375, 44));
    EXPECT_EQ(sticky->convertRectToView(sticky->bounds(), root.get()), CGRectMake(0, 0, 375, 44));
}

TEST_F(LayoutPass, ChangesAfterTheFirstPassReachTheFrames) {
    auto a = child(root);
    auto b = child(root);
    pin(a, A::Left, R::Equal, root, A::Left, 10);
    auto top = pin(a, A::Top, R::Equal, root, A::Top, 20);
    size(a, A::Width, R::Equal, 100);
    auto height = size(a, A::Height, R::Equal, 40);
    pin(b, A::Left, R::Equal, a, A::Left);
    pin(b, A::Top, R::Equal, a, A::Bottom, 5);
    pin(b, A::Width, R::Equal, a, A::Width);
    size(b, A::Height, R::Equal, 30);
    root->layoutIfNeeded();
    EXPECT_EQ(b->frame(), CGRectMake(10, 65, 100, 30));

    struct Step {
        const char* name;
        std::function<void()> change;
        CGRect expected;
    };
    std::vector<NSLayoutConstraintPtr> added;
    const Step steps[] = {
        {"constant", [&] { height->setConstant(60); }, CGRectMake(10, 85, 100, 30)},
        {"priority lowered below a new wish",
         [&] {
             height->setPriority(500);
             added.push_back(size(a, A::Height, R::Equal, 10, 600));
         },
         CGRectMake(10, 35, 100, 30)},
        {"constraint removed", [&] { a->removeConstraint(added.back()); }, CGRectMake(10, 85, 100, 30)},
        {"another constant", [&] { top->setConstant(100); }, CGRectMake(10, 165, 100, 30)},
        {"view removed and put back",
         [&] {
             b->removeFromSuperview();
             root->layoutIfNeeded();
             root->addSubview(b);
             pin(b, A::Left, R::Equal, a, A::Right);
             pin(b, A::Top, R::Equal, a, A::Top);
             size(b, A::Width, R::Equal, 20);
         },
         CGRectMake(110, 100, 20, 30)},
    };
    for (const auto& step : steps) {
        step.change();
        root->layoutIfNeeded();
        EXPECT_EQ(b->frame(), step.expected) << step.name;
    }
}

TEST_F(LayoutPass, AnIntrinsicSizeChangeReachesTheFrame) {
    class Sized : public UIView {
      public:
        CGSize intrinsicContentSize() const override { return natural; }
        CGSize natural{40, 20};
    };
    auto label = std::make_shared<Sized>();
    label->translatesAutoresizingMaskIntoConstraints = false;
    root->addSubview(label);
    pin(label, A::Left, R::Equal, root, A::Left, 8);
    pin(label, A::Top, R::Equal, root, A::Top, 8);
    root->layoutIfNeeded();
    EXPECT_EQ(label->frame(), CGRectMake(8, 8, 40, 20));
    label->natural = {90, 30};
    label->invalidateIntrinsicContentSize();
    root->layoutIfNeeded();
    EXPECT_EQ(label->frame(), CGRectMake(8, 8, 90, 30));
}

namespace {

// Counts its layoutSubviews runs.
class CountingView : public UIView {
  public:
    using UIView::UIView;
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

}  // namespace

// Framed views deep in a tree, some named by constraints and some not: the constrained views follow the
// framed ones they are tied to, through framed ancestors, and the framed views keep their frames.
TEST_F(LayoutPass, FramedViewsKeepTheirFramesAndPlaceTheConstrainedViewsTiedToThem) {
    auto holder = std::make_shared<UIView>(CGRectMake(5, 50, 300, 400));
    root->addSubview(holder);
    std::vector<UIViewPtr> framed;
    for (int i = 0; i < 20; ++i) {
        auto view = std::make_shared<UIView>(CGRectMake((i % 2) * 150.0, (i / 2) * 32.0, 150, 32));
        holder->addSubview(view);
        framed.push_back(view);
    }
    auto label = child(root);
    pin(label, A::Left, R::Equal, framed[7], A::Right, 1);
    pin(label, A::Top, R::Equal, framed[7], A::Bottom, 2);
    size(label, A::Width, R::Equal, 10);
    size(label, A::Height, R::Equal, 10);
    root->layoutIfNeeded();
    // framed[7]: column 1, row 3, inside the holder at (5, 50).
    EXPECT_EQ(label->frame(), CGRectMake(5 + 150 + 150 + 1, 50 + 96 + 32 + 2, 10, 10));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(framed[i]->frame(), CGRectMake((i % 2) * 150.0, (i / 2) * 32.0, 150, 32)) << i;
    }

    // Moving the framed view moves the label with it at the next pass.
    framed[7]->setFrame(CGRectMake(0, 0, 50, 20));
    holder->setFrame(CGRectMake(0, 0, 300, 400));
    root->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(label->frame(), CGRectMake(51, 22, 10, 10));
}

// A pass runs layoutSubviews only in the branches that asked: an unchanged tree runs none, and a view that
// asks runs its own while its siblings' branches are left alone.
TEST_F(LayoutPass, APassVisitsOnlyTheBranchesThatAskedForLayout) {
    auto left = std::make_shared<CountingView>(CGRectMake(0, 0, 100, 100));
    auto right = std::make_shared<CountingView>(CGRectMake(100, 0, 100, 100));
    auto leftChild = std::make_shared<CountingView>(CGRectMake(0, 0, 10, 10));
    auto rightChild = std::make_shared<CountingView>(CGRectMake(0, 0, 10, 10));
    root->addSubview(left);
    root->addSubview(right);
    left->addSubview(leftChild);
    right->addSubview(rightChild);
    root->layoutIfNeeded();
    const std::vector<std::shared_ptr<CountingView>> all{left, right, leftChild, rightChild};
    for (const auto& view : all) {
        EXPECT_EQ(view->layouts, 1);
    }

    root->layoutIfNeeded();
    RunLoop::main().runUntilIdle();
    for (const auto& view : all) {
        EXPECT_EQ(view->layouts, 1) << "an unchanged tree lays out nothing";
    }

    rightChild->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(rightChild->layouts, 2);
    EXPECT_EQ(right->layouts, 1);
    EXPECT_EQ(left->layouts, 1);
    EXPECT_EQ(leftChild->layouts, 1);

    // A view added under a laid-out branch is laid out by the next pass.
    auto late = std::make_shared<CountingView>(CGRectMake(0, 0, 5, 5));
    leftChild->addSubview(late);
    root->layoutIfNeeded();
    EXPECT_EQ(late->layouts, 1);
    EXPECT_EQ(leftChild->layouts, 2) << "adding a subview asks its parent for layout";
}

namespace {

// Places its one constrained subview by hand after the constraints have, as a seek bar moves its thumb
// to the played fraction.
class HandPlacingView : public UIView {
  public:
    using UIView::UIView;
    UIViewPtr placed;
    double x = 50;
    void layoutSubviews() override {
        UIView::layoutSubviews();
        placed->setCenter(CGPointMake(x, placed->center().y));
    }
};

}  // namespace

// A frame a view's layoutSubviews gave a constrained subview holds until that view lays out again or the
// subview's constraints move it: a pass that another branch asked for leaves it, as on the phone, where a
// subview takes its solved frame only in its superview's layout.
TEST_F(LayoutPass, AFramePlacedByHandHoldsThroughPassesOtherBranchesAskFor) {
    auto bar = std::make_shared<HandPlacingView>(CGRectMake(0, 100, 200, 40));
    root->addSubview(bar);
    bar->placed = child(bar);
    auto left = pin(bar->placed, A::Left, R::Equal, bar, A::Left, 6);
    pin(bar->placed, A::CenterY, R::Equal, bar, A::CenterY);
    size(bar->placed, A::Width, R::Equal, 12);
    size(bar->placed, A::Height, R::Equal, 12);
    auto other = child(root);
    pin(other, A::Left, R::Equal, root, A::Left);
    pin(other, A::Top, R::Equal, root, A::Top);
    size(other, A::Height, R::Equal, 10);
    auto otherWidth = size(other, A::Width, R::Equal, 10);
    root->layoutIfNeeded();
    EXPECT_EQ(bar->placed->frame(), CGRectMake(44, 14, 12, 12));

    otherWidth->setConstant(30);
    root->layoutIfNeeded();
    EXPECT_EQ(other->frame().size.width, 30);
    EXPECT_EQ(bar->placed->frame(), CGRectMake(44, 14, 12, 12)) << "another branch's pass moved it back";

    bar->x = 150;
    bar->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(bar->placed->frame(), CGRectMake(144, 14, 12, 12));

    // Its own constraints moving reach it.
    left->setConstant(20);
    root->layoutIfNeeded();
    EXPECT_EQ(bar->placed->frame().origin.x, 20);
}

namespace {

void framesOf(const UIView& view, std::vector<CGRect>& out) {
    out.push_back(view.frame());
    for (const auto& subview : view.subviews()) {
        framesOf(*subview, out);
    }
}

}  // namespace

// The kept system takes in the same views again, unwalked, while nothing that decides which views take
// part has changed. Each change here alters that (the first without asking for layout at all), and the
// pass another branch asks for then places every view as a fresh solve of the same tree does.
TEST_F(LayoutPass, AKeptPassFollowsEveryChangeOfWhichViewsTakePart) {
    struct Case {
        const char* name;
        std::function<void(const std::vector<UIViewPtr>& framed, const UIViewPtr& holder)> change;
    };
    const std::vector<Case> cases = {
        {"a framed view made constrained",
         [](const auto& framed, const auto&) {
             framed[2]->translatesAutoresizingMaskIntoConstraints = false;
         }},
        {"a framed view a constraint follows removed",
         [](const auto& framed, const auto&) { framed[1]->removeFromSuperview(); }},
        {"a framed view moved to the front of its siblings",
         [](const auto& framed, const auto& holder) {
             framed[3]->translatesAutoresizingMaskIntoConstraints = false;
             holder->bringSubviewToFront(framed[0]);
         }},
        {"a framed view given a constraint held elsewhere",
         [this](const auto& framed, const auto&) {
             pin(root->subviews().back(), A::Top, R::Equal, framed[3], A::Bottom, 4);
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        root = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
        auto holder = std::make_shared<UIView>(CGRectMake(5, 50, 300, 400));
        root->addSubview(holder);
        std::vector<UIViewPtr> framed;
        for (int i = 0; i < 4; ++i) {
            framed.push_back(std::make_shared<UIView>(CGRectMake(0, i * 32.0, 150, 32)));
            holder->addSubview(framed.back());
        }
        auto label = child(root);
        pin(label, A::Left, R::Equal, framed[1], A::Right, 1);
        pin(label, A::Top, R::Equal, framed[1], A::Bottom, 2);
        size(label, A::Width, R::Equal, 10);
        size(label, A::Height, R::Equal, 10);
        // Where the label goes once the view it follows leaves: a solver kept from pass to pass and a
        // fresh one agree only on positions that the constraints decide.
        for (A attribute : {A::Left, A::Top}) {
            auto fallback =
                NSLayoutConstraint::constraintWithItem(label, attribute, R::Equal, root, attribute, 1, 7);
            fallback->setPriority(UILayoutPriorityDefaultLow);
            root->addConstraint(fallback);
        }
        auto other = child(root);
        pin(other, A::Left, R::Equal, root, A::Left);
        size(other, A::Height, R::Equal, 10);
        auto otherWidth = size(other, A::Width, R::Equal, 10);
        root->layoutIfNeeded();
        otherWidth->setConstant(20);
        root->layoutIfNeeded();

        test.change(framed, holder);
        otherWidth->setConstant(30);
        root->layoutIfNeeded();
        std::vector<CGRect> kept;
        framesOf(*root, kept);

        LayoutSystem fresh;
        fresh.update(*root, root->frame().size, UILayoutPriorityRequired, UILayoutPriorityRequired);
        fresh.apply();
        std::vector<CGRect> solved;
        framesOf(*root, solved);
        ASSERT_EQ(kept.size(), solved.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i], solved[i]) << "view " << i;
        }
        EXPECT_EQ(other->frame().size.width, 30);
    }
}
