#pragma once
// One layout relation between attributes of two views (or one view and a constant):
// first.attribute (relation) second.attribute * multiplier + constant, at a priority from 1 to 1000.

#include <memory>
#include <string>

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
