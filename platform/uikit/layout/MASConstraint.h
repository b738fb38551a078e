#pragma once
// The chainable constraint builder views use in code: make.left().equalTo(view).offset(10), composite
// edges/size/center, priorities, and later changes (offset, uninstall) to what it installed.

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSLayoutConstraint.h"

class UIView;

// One attribute of one view, the right-hand side of a relation ("view->mas_bottom()").
struct MASViewAttribute {
    std::weak_ptr<UIView> view;
    NSLayoutAttribute attribute = NSLayoutAttribute::NotAnAttribute;
};

// A relation on one or more attributes of one view; installs one layout constraint per attribute.
class MASConstraint : public std::enable_shared_from_this<MASConstraint> {
  public:
    explicit MASConstraint(const std::shared_ptr<UIView>& view);

    // Adding attributes to the group (before the relation is given).
    MASConstraint& left() { return with(NSLayoutAttribute::Left); }
    MASConstraint& right() { return with(NSLayoutAttribute::Right); }
    MASConstraint& top() { return with(NSLayoutAttribute::Top); }
    MASConstraint& bottom() { return with(NSLayoutAttribute::Bottom); }
    MASConstraint& leading() { return with(NSLayoutAttribute::Leading); }
    MASConstraint& trailing() { return with(NSLayoutAttribute::Trailing); }
    MASConstraint& width() { return with(NSLayoutAttribute::Width); }
    MASConstraint& height() { return with(NSLayoutAttribute::Height); }
    MASConstraint& centerX() { return with(NSLayoutAttribute::CenterX); }
    MASConstraint& centerY() { return with(NSLayoutAttribute::CenterY); }
    MASConstraint& baseline() { return with(NSLayoutAttribute::Baseline); }
    MASConstraint& edges();
    MASConstraint& size();
    MASConstraint& center();

    // The relation. A view means its same attribute; a number is a constant for sizes and an offset from
    // the superview's same attribute for positions; a size or point gives the two parts their values.
    using Target = std::variant<std::shared_ptr<UIView>, MASViewAttribute, double, CGSize, CGPoint>;
    MASConstraint& equalTo(const Target& target) { return relate(NSLayoutRelation::Equal, target); }
    MASConstraint& greaterThanOrEqualTo(const Target& target) {
        return relate(NSLayoutRelation::GreaterThanOrEqual, target);
    }
    MASConstraint& lessThanOrEqualTo(const Target& target) {
        return relate(NSLayoutRelation::LessThanOrEqual, target);
    }

    // Constants and factors; they apply to installed constraints too.
    MASConstraint& offset(double value);
    MASConstraint& insets(const UIEdgeInsets& insets);
    MASConstraint& inset(double value) { return insets({value, value, value, value}); }
    MASConstraint& sizeOffset(const CGSize& offset);
    MASConstraint& centerOffset(const CGPoint& offset);
    MASConstraint& multipliedBy(double multiplier);
    MASConstraint& dividedBy(double divider) { return multipliedBy(1.0 / divider); }
    MASConstraint& priority(UILayoutPriority priority);
    MASConstraint& priorityLow() { return priority(UILayoutPriorityDefaultLow); }
    MASConstraint& priorityMedium() { return priority(500); }
    MASConstraint& priorityHigh() { return priority(UILayoutPriorityDefaultHigh); }

    void setOffset(double value) { offset(value); }
    void setInsets(const UIEdgeInsets& value) { insets(value); }

    // Installs the group's layout constraints; with `updateExisting`, similar ones already installed by the
    // builder on the view only take the new constant.
    void install(bool updateExisting = false);
    void uninstall();
    void activate() { install(); }
    void deactivate() { uninstall(); }
    bool isInstalled() const { return !installed_.empty(); }
    const std::vector<NSLayoutConstraintPtr>& layoutConstraints() const { return installed_; }
    // Handle for keeping the group after the builder block ("self.topConstraint = make.top()...").
    std::shared_ptr<MASConstraint> constraint() { return shared_from_this(); }

  private:
    struct Part {
        NSLayoutAttribute attribute;
        double constant = 0;
    };
    MASConstraint& with(NSLayoutAttribute attribute);
    MASConstraint& relate(NSLayoutRelation relation, const Target& target);
    NSLayoutConstraintPtr build(const Part& part) const;
    void refreshConstants();

    std::weak_ptr<UIView> view_;
    std::vector<Part> parts_;
    NSLayoutRelation relation_ = NSLayoutRelation::Equal;
    std::optional<Target> target_;
    double multiplier_ = 1;
    UILayoutPriority priority_ = UILayoutPriorityRequired;
    std::vector<NSLayoutConstraintPtr> installed_;
};

// Collects the groups of one builder block: make.top().equalTo(...); make.size().equalTo(...).
class MASConstraintMaker {
  public:
    explicit MASConstraintMaker(const std::shared_ptr<UIView>& view) : view_(view) {}

    MASConstraint& left() { return add().left(); }
    MASConstraint& right() { return add().right(); }
    MASConstraint& top() { return add().top(); }
    MASConstraint& bottom() { return add().bottom(); }
    MASConstraint& leading() { return add().leading(); }
    MASConstraint& trailing() { return add().trailing(); }
    MASConstraint& width() { return add().width(); }
    MASConstraint& height() { return add().height(); }
    MASConstraint& centerX() { return add().centerX(); }
    MASConstraint& centerY() { return add().centerY(); }
    MASConstraint& baseline() { return add().baseline(); }
    MASConstraint& edges() { return add().edges(); }
    MASConstraint& size() { return add().size(); }
    MASConstraint& center() { return add().center(); }

    std::vector<std::shared_ptr<MASConstraint>> install(bool updateExisting, bool removeExisting);

  private:
    MASConstraint& add();
    std::shared_ptr<UIView> view_;
    std::vector<std::shared_ptr<MASConstraint>> groups_;
};

// The three builder entry points on a view.
std::vector<std::shared_ptr<MASConstraint>> mas_makeConstraints(
    const std::shared_ptr<UIView>& view, const std::function<void(MASConstraintMaker&)>& block);
std::vector<std::shared_ptr<MASConstraint>> mas_updateConstraints(
    const std::shared_ptr<UIView>& view, const std::function<void(MASConstraintMaker&)>& block);
std::vector<std::shared_ptr<MASConstraint>> mas_remakeConstraints(
    const std::shared_ptr<UIView>& view, const std::function<void(MASConstraintMaker&)>& block);

// Right-hand sides: mas(view, NSLayoutAttribute::Bottom), or the shorthands below.
MASViewAttribute mas(const std::shared_ptr<UIView>& view, NSLayoutAttribute attribute);
inline MASViewAttribute mas_left(const std::shared_ptr<UIView>& v) {
    return mas(v, NSLayoutAttribute::Left);
}
inline MASViewAttribute mas_right(const std::shared_ptr<UIView>& v) {
    return mas(v, NSLayoutAttribute::Right);
}
inline MASViewAttribute mas_top(const std::shared_ptr<UIView>& v) {
    return mas(v, NSLayoutAttribute::Top);
}
inline MASViewAttribute mas_bottom(const std::shared_ptr<UIView>& v) {
    return mas(v, NSLayoutAttribute::Bottom);
}
inline MASViewAttribute mas_leading(const std::shared_ptr<UIView>& v) {
    return mas(v, NSLayoutAttribute::Leading);
}
inline MASViewAttribute mas_trailing(const std::shared_ptr<UIView>& v) {
    return mas(v, NSLayoutAttribute::Trailing);
}
inline MASViewAttribute mas_width(const std::shared_ptr<UIView>& v) {
    return mas(v, NSLayoutAttribute::Width);
}
inline MASViewAttribute mas_height(const std::shared_ptr<UIView>& v) {
    return mas(v, NSLayoutAttribute::Height);
}
inline MASViewAttribute mas_centerX(const std::shared_ptr<UIView>& v) {
    return mas(v, NSLayoutAttribute::CenterX);
}
inline MASViewAttribute mas_centerY(const std::shared_ptr<UIView>& v) {
    return mas(v, NSLayoutAttribute::CenterY);
}
