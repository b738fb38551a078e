#include "platform/uikit/layout/MASConstraint.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIView.h"

namespace {

// A view with a natural size, like a one-line label.
class SizedView : public UIView {
  public:
    explicit SizedView(CGSize size) : natural(size) {}
    CGSize intrinsicContentSize() const override { return natural; }
    CGSize natural;
};

UIViewPtr screen() {
    return std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
}

}  // namespace

TEST(MASConstraint, EdgesInsetsCentreSizeAndRatio) {
    auto root = screen();
    auto panel = std::make_shared<UIView>();
    auto video = std::make_shared<UIView>();
    auto badge = std::make_shared<UIView>();
    root->addSubview(panel);
    panel->addSubview(video);
    panel->addSubview(badge);
    mas_makeConstraints(panel, [&](MASConstraintMaker& make) {
        make.edges().equalTo(root).insets(UIEdgeInsetsMake(64, 10, 49, 10));
    });
    mas_makeConstraints(video, [&](MASConstraintMaker& make) {
        make.left().right().top().equalTo(panel);
        make.height().equalTo(mas_width(video)).multipliedBy(0.5625);
    });
    mas_makeConstraints(badge, [&](MASConstraintMaker& make) {
        make.size().equalTo(CGSizeMake(40, 20));
        make.center().equalTo(video);
    });
    root->layoutIfNeeded();
    EXPECT_EQ(panel->frame(), CGRectMake(10, 64, 355, 554));
    EXPECT_EQ(video->frame(), CGRectMake(0, 0, 355, 199.6875));
    EXPECT_EQ(badge->frame(), CGRectMake(157.5, 89.84375, 40, 20));
}

TEST(MASConstraint, BareNumbersForPositionsMeasureFromTheSuperview) {
    auto root = screen();
    auto bar = std::make_shared<UIView>();
    root->addSubview(bar);
    mas_makeConstraints(bar, [&](MASConstraintMaker& make) {
        make.left().equalTo(15.0);
        make.right().equalTo(-15.0);
        make.bottom().equalTo(0.0);
        make.height().equalTo(44.0);
    });
    root->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), CGRectMake(15, 623, 345, 44));
}

TEST(MASConstraint, UpdateChangesConstantsAndRemakeReplacesEverything) {
    auto root = screen();
    auto header = std::make_shared<UIView>();
    root->addSubview(header);
    auto groups = mas_makeConstraints(header, [&](MASConstraintMaker& make) {
        make.top().left().right().equalTo(root);
        make.height().equalTo(100.0);
    });
    root->layoutIfNeeded();
    EXPECT_EQ(header->frame().size.height, 100);

    mas_updateConstraints(header, [&](MASConstraintMaker& make) { make.height().equalTo(150.0); });
    root->layoutIfNeeded();
    EXPECT_EQ(header->frame().size.height, 150);
    EXPECT_EQ(header->constraints().size(), 4u);

    auto top = groups[0];
    top->setOffset(20);
    root->layoutIfNeeded();
    EXPECT_EQ(header->frame().origin.y, 20);

    mas_remakeConstraints(header, [&](MASConstraintMaker& make) {
        make.size().equalTo(CGSizeMake(50, 60));
        make.center().equalTo(root);
    });
    root->layoutIfNeeded();
    EXPECT_EQ(header->constraints().size(), 4u);
    EXPECT_EQ(header->frame(), CGRectMake(162.5, 303.5, 50, 60));
    EXPECT_FALSE(top->isInstalled());
}

TEST(MASConstraint, PrioritiesAndInequalitiesChooseBetweenWishes) {
    auto root = screen();
    auto title = std::make_shared<SizedView>(CGSizeMake(500, 20));
    auto more = std::make_shared<SizedView>(CGSizeMake(60, 20));
    root->addSubview(title);
    root->addSubview(more);
    title->setContentCompressionResistancePriority(600, UILayoutConstraintAxis::Horizontal);
    mas_makeConstraints(more, [&](MASConstraintMaker& make) {
        make.right().equalTo(root).offset(-10);
        make.top().equalTo(root);
    });
    mas_makeConstraints(title, [&](MASConstraintMaker& make) {
        make.left().equalTo(root).offset(10);
        make.top().equalTo(root);
        make.right().lessThanOrEqualTo(mas_left(more)).offset(-8);
        make.width().equalTo(400.0).priority(700);
    });
    root->layoutIfNeeded();
    // The long title gives way (lower compression resistance); the button keeps its natural width.
    EXPECT_EQ(more->frame(), CGRectMake(305, 0, 60, 20));
    EXPECT_EQ(title->frame(), CGRectMake(10, 0, 287, 20));
}

TEST(MASConstraint, FittingSizeStacksNaturalHeights) {
    auto cell = std::make_shared<UIView>(CGRectMake(0, 0, 320, 44));
    auto name = std::make_shared<SizedView>(CGSizeMake(80, 18));
    auto body = std::make_shared<SizedView>(CGSizeMake(200, 63));
    cell->addSubview(name);
    cell->addSubview(body);
    mas_makeConstraints(name, [&](MASConstraintMaker& make) { make.top().left().equalTo(cell).offset(12); });
    mas_makeConstraints(body, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_bottom(name)).offset(6);
        make.left().equalTo(name);
        make.bottom().equalTo(cell).offset(-12);
    });
    CGSize fitted = cell->systemLayoutSizeFittingSize(CGSizeMake(320, 0), UILayoutPriorityRequired,
                                                      UILayoutPriorityFittingSizeLevel);
    EXPECT_DOUBLE_EQ(fitted.width, 320);
    EXPECT_DOUBLE_EQ(fitted.height, 12 + 18 + 6 + 63 + 12);
}

TEST(MASConstraint, AConflictingRequiredConstraintIsRefusedWithAMessageNamingIt) {
    auto root = screen();
    auto bar = std::make_shared<UIView>();
    root->addSubview(bar);
    mas_makeConstraints(bar, [&](MASConstraintMaker& make) {
        make.left().top().equalTo(root);
        make.width().equalTo(root).multipliedBy(0.5).offset(10);
        make.height().equalTo(30.0);
    });
    mas_makeConstraints(bar, [&](MASConstraintMaker& make) { make.width().equalTo(120.0); });
    testing::internal::CaptureStderr();
    root->layoutIfNeeded();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 197.5, 30)) << "the constraints added before the conflict hold";
    EXPECT_NE(log.find("layout: unable to satisfy UIView.width == 120 in UIView"), std::string::npos) << log;
}
