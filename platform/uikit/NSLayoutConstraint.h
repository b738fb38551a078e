#pragma once
// One layout relation between attributes of two views (or one view and a constant):
// first.attribute (relation) second.attribute * multiplier + constant, at a priority from 1 to 1000.

#include <map>
#include <memory>
#include <string>
#include <vector>

class UIView;

enum class NSLayoutAttribute {
    NotAnAttribute,
    Left,
    Right,
    Top,
    Bottom,
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY,
    Baseline,
};

enum class NSLayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

// Options of the visual format: the views named in one format also line up on these attributes.
enum NSLayoutFormatOptions : unsigned {
    NSLayoutFormatAlignAllLeft = 1 << 1,
    NSLayoutFormatAlignAllRight = 1 << 2,
    NSLayoutFormatAlignAllTop = 1 << 3,
    NSLayoutFormatAlignAllBottom = 1 << 4,
    NSLayoutFormatAlignAllLeading = 1 << 5,
    NSLayoutFormatAlignAllTrailing = 1 << 6,
    NSLayoutFormatAlignAllCenterX = 1 << 9,
    NSLayoutFormatAlignAllCenterY = 1 << 10,
};

using UILayoutPriority = double;
constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;
constexpr UILayoutPriority UILayoutPriorityFittingSizeLevel = 50;

enum class UILayoutConstraintAxis { Horizontal, Vertical };

class NSLayoutConstraint : public std::enable_shared_from_this<NSLayoutConstraint> {
  public:
    static std::shared_ptr<NSLayoutConstraint> constraintWithItem(const std::shared_ptr<UIView>& view1,
                                                                  NSLayoutAttribute attribute1,
                                                                  NSLayoutRelation relation,
                                                                  const std::shared_ptr<UIView>& view2,
                                                                  NSLayoutAttribute attribute2,
                                                                  double multiplier, double constant);

    // The constraints a line of the visual format language states, not yet active: "H:" (the default) or
    // "V:", then views in brackets with optional size predicates ("[v(300)]", "[v(>=50@750)]",
    // "[b(==a)]"), joined by flush ("[a][b]"), standard ("-") or given spacings ("-10-", "-(>=0)-",
    // "-gap-"), and "|" for the superview's edges. Names come from `views`, numbers may be names in
    // `metrics`. A format that cannot be read throws an Exception named "NSInvalidArgumentException".
    static std::vector<std::shared_ptr<NSLayoutConstraint>> constraintsWithVisualFormat(
        const std::string& format, unsigned options, const std::map<std::string, double>& metrics,
        const std::map<std::string, std::shared_ptr<UIView>>& views);
    // The spacing "-" stands for: between two views, and between a view and its superview's edge.
    static constexpr double kStandardSpacing = 8;
    static constexpr double kStandardSuperviewSpacing = 20;

    std::shared_ptr<UIView> firstItem() const { return firstItem_.lock(); }
    std::shared_ptr<UIView> secondItem() const { return secondItem_.lock(); }
    bool hasSecondItem() const { return hasSecondItem_; }
    NSLayoutAttribute firstAttribute() const { return firstAttribute_; }
    NSLayoutAttribute secondAttribute() const { return secondAttribute_; }
    NSLayoutRelation relation() const { return relation_; }
    double multiplier() const { return multiplier_; }

    double constant() const { return constant_; }
    // Changing the constant lays the views out again at the next pass.
    void setConstant(double constant);
    UILayoutPriority priority() const { return priority_; }
    void setPriority(UILayoutPriority priority);

    // An active constraint takes part in layout; it is kept by its first view.
    bool isActive() const { return active_; }
    void setActive(bool active);

    std::string identifier;

    static bool isSizeAttribute(NSLayoutAttribute attribute) {
        return attribute == NSLayoutAttribute::Width || attribute == NSLayoutAttribute::Height;
    }

  private:
    friend class UIView;
    NSLayoutConstraint() = default;
    void invalidateLayout();

    std::weak_ptr<UIView> firstItem_;
    std::weak_ptr<UIView> secondItem_;
    bool hasSecondItem_ = false;
    NSLayoutAttribute firstAttribute_ = NSLayoutAttribute::NotAnAttribute;
    NSLayoutAttribute secondAttribute_ = NSLayoutAttribute::NotAnAttribute;
    NSLayoutRelation relation_ = NSLayoutRelation::Equal;
    double multiplier_ = 1;
    double constant_ = 0;
    UILayoutPriority priority_ = UILayoutPriorityRequired;
    bool active_ = false;
};

using NSLayoutConstraintPtr = std::shared_ptr<NSLayoutConstraint>;
