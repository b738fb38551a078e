#include "platform/uikit/layout/LayoutEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/layout/Solver.h"

namespace {

void collect(UIView& view, std::vector<UIView*>& out) {
    out.push_back(&view);
    for (const auto& subview : view.subviews()) {
        collect(*subview, out);
    }
}

double clean(double value) {
    double rounded = std::round(value * 1e6) / 1e6;
    return rounded == 0 ? 0 : rounded;
}

// How one axis of an autoresizing view follows its parent's size: start + factor * (new - old parent size).
struct AxisRule {
    double offset;
    double offsetFactor;
    double length;
    double lengthFactor;
};

AxisRule axisRule(double origin, double length, double parentLength, bool flexibleLow, bool flexibleLength,
                  bool flexibleHigh) {
    double parts[3] = {origin, length, parentLength - origin - length};
    bool flexible[3] = {flexibleLow, flexibleLength, flexibleHigh};
    double flexibleSum = 0;
    int flexibleCount = 0;
    for (int i = 0; i < 3; ++i) {
        if (flexible[i]) {
            flexibleSum += parts[i];
            ++flexibleCount;
        }
    }
    double share[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (flexible[i]) {
            share[i] = flexibleSum > 0 ? parts[i] / flexibleSum : 1.0 / flexibleCount;
        }
    }
    return {origin, share[0], length, share[1]};
}

AxisRule horizontalRule(const UIView& view, double parentWidth) {
    unsigned mask = view.autoresizingMask;
    return axisRule(view.frame().origin.x, view.frame().size.width, parentWidth,
                    mask & UIViewAutoresizingFlexibleLeftMargin, mask & UIViewAutoresizingFlexibleWidth,
                    mask & UIViewAutoresizingFlexibleRightMargin);
}

AxisRule verticalRule(const UIView& view, double parentHeight) {
    unsigned mask = view.autoresizingMask;
    return axisRule(view.frame().origin.y, view.frame().size.height, parentHeight,
                    mask & UIViewAutoresizingFlexibleTopMargin, mask & UIViewAutoresizingFlexibleHeight,
                    mask & UIViewAutoresizingFlexibleBottomMargin);
}

struct Item {
    UIView* view;
    int parent;
    layout::Variable left, top, width, height;
};

class Pass {
  public:
    explicit Pass(UIView& root) : root_(root) {
        collect(root, views_);
        for (size_t i = 0; i < views_.size(); ++i) {
            index_[views_[i]] = static_cast<int>(i);
        }
        for (UIView* view : views_) {
            auto parent = view->superview();
            int parentIndex = (view == &root_ || !parent) ? -1 : index_.at(parent.get());
            items_.push_back({view, parentIndex, layout::Variable("l"), layout::Variable("t"),
                              layout::Variable("w"), layout::Variable("h")});
        }
    }

    bool hasConstraints() const {
        for (UIView* view : views_) {
            if (!view->constraints().empty() ||
                (view != &root_ && !view->translatesAutoresizingMaskIntoConstraints)) {
                return true;
            }
        }
        return false;
    }

    void pinRoot(double width, UILayoutPriority horizontal, double height, UILayoutPriority vertical) {
        Item& root = items_[0];
        add(layout::Constraint(root.left, layout::Relation::Equal, 0.0));
        add(layout::Constraint(root.top, layout::Relation::Equal, 0.0));
        add(layout::Constraint(root.width, layout::Relation::Equal, width, strengthOf(horizontal)));
        add(layout::Constraint(root.height, layout::Relation::Equal, height, strengthOf(vertical)));
        add(layout::Constraint(root.width, layout::Relation::GreaterOrEqual, 0.0));
        add(layout::Constraint(root.height, layout::Relation::GreaterOrEqual, 0.0));
    }

    // Views whose natural size depends on their width, to be measured again once widths are known.
    bool hasWidthDependentViews() const {
        for (size_t i = 1; i < items_.size(); ++i) {
            UIView& view = *items_[i].view;
            if (!view.translatesAutoresizingMaskIntoConstraints && view.hasWidthDependentIntrinsicSize()) {
                return true;
            }
        }
        return false;
    }

    std::unordered_map<const UIView*, double> solvedWidths() const {
        std::unordered_map<const UIView*, double> widths;
        for (const Item& item : items_) {
            widths[item.view] = item.width.value();
        }
        return widths;
    }

    void build(const std::unordered_map<const UIView*, double>* widths = nullptr) {
        for (size_t i = 1; i < items_.size(); ++i) {
            Item& item = items_[i];
            Item& parent = items_[item.parent];
            UIView& view = *item.view;
            if (view.translatesAutoresizingMaskIntoConstraints) {
                CGSize parentSize = parent.view->bounds().size;
                AxisRule h = horizontalRule(view, parentSize.width);
                AxisRule v = verticalRule(view, parentSize.height);
                layout::Expression dw = layout::Expression(parent.width) - parentSize.width;
                layout::Expression dh = layout::Expression(parent.height) - parentSize.height;
                add(layout::Constraint(item.left, layout::Relation::Equal,
                                       contentLeft(parent) + h.offset + dw * h.offsetFactor));
                add(layout::Constraint(item.width, layout::Relation::Equal, h.length + dw * h.lengthFactor));
                add(layout::Constraint(item.top, layout::Relation::Equal,
                                       contentTop(parent) + v.offset + dh * v.offsetFactor));
                add(layout::Constraint(item.height, layout::Relation::Equal, v.length + dh * v.lengthFactor));
            } else {
                CGSize intrinsic = view.intrinsicContentSize();
                if (widths && view.hasWidthDependentIntrinsicSize()) {
                    intrinsic = view.intrinsicContentSizeForWidth(widths->at(&view));
                }
                if (intrinsic.width >= 0) {
                    sizePreference(item.width, intrinsic.width, view, UILayoutConstraintAxis::Horizontal);
                }
                if (intrinsic.height >= 0) {
                    sizePreference(item.height, intrinsic.height, view, UILayoutConstraintAxis::Vertical);
                }
            }
        }
        for (UIView* view : views_) {
            for (const auto& constraint : view->constraints()) {
                addConstraint(*constraint);
            }
        }
    }

    void solve() { solver_.updateVariables(); }

    CGSize rootSize() const { return {clean(items_[0].width.value()), clean(items_[0].height.value())}; }

    void apply() {
        for (size_t i = 1; i < items_.size(); ++i) {
            Item& item = items_[i];
            if (item.view->translatesAutoresizingMaskIntoConstraints) {
                continue;
            }
            Item& parent = items_[item.parent];
            CGRect frame = CGRectMake(clean(item.left.value() - contentLeft(parent).value()),
                                      clean(item.top.value() - contentTop(parent).value()),
                                      clean(item.width.value()), clean(item.height.value()));
            if (frame != item.view->frame()) {
                item.view->setFrame(frame);
            }
        }
    }

  private:
    // Optional priorities weigh exponentially, so a higher priority nearly always wins over several lower
    // ones, as on the phone, while staying far below the required level.
    static double strengthOf(UILayoutPriority priority) {
        if (priority >= UILayoutPriorityRequired) {
            return layout::strength::required;
        }
        return std::pow(10.0, std::max(priority, 1.0) / 125.0);
    }

    static layout::Expression contentLeft(const Item& item) {
        return layout::Expression(item.left) - item.view->bounds().origin.x;
    }
    static layout::Expression contentTop(const Item& item) {
        return layout::Expression(item.top) - item.view->bounds().origin.y;
    }

    void add(const layout::Constraint& constraint) {
        try {
            solver_.addConstraint(constraint);
        } catch (const layout::UnsatisfiableConstraint&) {
            std::fprintf(stderr, "layout: unable to satisfy a constraint of %s; it is ignored\n",
                         root_.className().c_str());
        }
    }

    void sizePreference(const layout::Variable& variable, double size, UIView& view,
                        UILayoutConstraintAxis axis) {
        add(layout::Constraint(variable, layout::Relation::GreaterOrEqual, size,
                               strengthOf(view.contentCompressionResistancePriority(axis))));
        add(layout::Constraint(variable, layout::Relation::LessOrEqual, size,
                               strengthOf(view.contentHuggingPriority(axis))));
    }

    static bool horizontal(NSLayoutAttribute attribute) {
        switch (attribute) {
            case NSLayoutAttribute::Left:
            case NSLayoutAttribute::Right:
            case NSLayoutAttribute::Leading:
            case NSLayoutAttribute::Trailing:
            case NSLayoutAttribute::CenterX:
                return true;
            default:
                return false;
        }
    }

    static layout::Expression attribute(const Item& item, NSLayoutAttribute attribute) {
        using layout::Expression;
        switch (attribute) {
            case NSLayoutAttribute::Left:
            case NSLayoutAttribute::Leading:
                return Expression(item.left);
            case NSLayoutAttribute::Right:
            case NSLayoutAttribute::Trailing:
                return Expression(item.left) + item.width;
            case NSLayoutAttribute::Top:
                return Expression(item.top);
            case NSLayoutAttribute::Bottom:
            case NSLayoutAttribute::Baseline:
                return Expression(item.top) + item.height;
            case NSLayoutAttribute::CenterX:
                return Expression(item.left) + 0.5 * Expression(item.width);
            case NSLayoutAttribute::CenterY:
                return Expression(item.top) + 0.5 * Expression(item.height);
            case NSLayoutAttribute::Width:
                return Expression(item.width);
            case NSLayoutAttribute::Height:
                return Expression(item.height);
            case NSLayoutAttribute::NotAnAttribute:
                break;
        }
        return Expression(0.0);
    }

    int commonAncestor(int a, int b) const {
        std::vector<int> chain;
        for (int i = a; i >= 0; i = items_[i].parent) {
            chain.push_back(i);
        }
        for (int j = b; j >= 0; j = items_[j].parent) {
            if (std::find(chain.begin(), chain.end(), j) != chain.end()) {
                return j;
            }
        }
        return -1;
    }

    // The attribute in the coordinates of `ancestor`, whose own edges are its content's edges.
    layout::Expression positionIn(int index, NSLayoutAttribute which, int ancestor) const {
        layout::Expression value = attribute(items_[index], which);
        if (NSLayoutConstraint::isSizeAttribute(which)) {
            return value;
        }
        const Item& c = items_[ancestor];
        bool isX = horizontal(which);
        layout::Expression origin = isX ? layout::Expression(c.left) : layout::Expression(c.top);
        if (index == ancestor) {
            return value - origin;
        }
        double contentOffset = isX ? c.view->bounds().origin.x : c.view->bounds().origin.y;
        return value - origin + contentOffset;
    }

    void addConstraint(const NSLayoutConstraint& constraint) {
        auto first = constraint.firstItem();
        if (!first) {
            return;
        }
        auto firstIt = index_.find(first.get());
        if (firstIt == index_.end()) {
            return;
        }
        int a = firstIt->second;
        int b = -1;
        if (constraint.hasSecondItem()) {
            auto second = constraint.secondItem();
            if (!second) {
                return;
            }
            auto secondIt = index_.find(second.get());
            if (secondIt == index_.end()) {
                return;
            }
            b = secondIt->second;
        }
        layout::Expression lhs(0.0);
        layout::Expression rhs(constraint.constant());
        if (b < 0) {
            if (!NSLayoutConstraint::isSizeAttribute(constraint.firstAttribute())) {
                return;
            }
            lhs = attribute(items_[a], constraint.firstAttribute());
        } else {
            int ancestor = commonAncestor(a, b);
            if (ancestor < 0) {
                return;
            }
            lhs = positionIn(a, constraint.firstAttribute(), ancestor);
            rhs = positionIn(b, constraint.secondAttribute(), ancestor) * constraint.multiplier() +
                  constraint.constant();
        }
        layout::Relation relation = constraint.relation() == NSLayoutRelation::Equal ? layout::Relation::Equal
                                    : constraint.relation() == NSLayoutRelation::LessThanOrEqual
                                        ? layout::Relation::LessOrEqual
                                        : layout::Relation::GreaterOrEqual;
        try {
            solver_.addConstraint(layout::Constraint(lhs, relation, rhs, strengthOf(constraint.priority())));
        } catch (const layout::UnsatisfiableConstraint&) {
            std::fprintf(stderr, "layout: unable to satisfy %s in %s; it is ignored\n",
                         describe(constraint).c_str(), root_.className().c_str());
        }
    }

    // "UILabel.width == UIView.width * 0.5 + 10 @999", for the log of a refused constraint.
    static std::string describe(const NSLayoutConstraint& constraint) {
        auto side = [](const std::shared_ptr<UIView>& view, NSLayoutAttribute attribute) {
            return (view ? view->className() : std::string("?")) + "." + attributeName(attribute);
        };
        std::string text = side(constraint.firstItem(), constraint.firstAttribute());
        text += constraint.relation() == NSLayoutRelation::Equal             ? " == "
                : constraint.relation() == NSLayoutRelation::LessThanOrEqual ? " <= "
                                                                             : " >= ";
        char number[64];
        if (constraint.hasSecondItem()) {
            text += side(constraint.secondItem(), constraint.secondAttribute());
            if (constraint.multiplier() != 1) {
                std::snprintf(number, sizeof number, " * %g", constraint.multiplier());
                text += number;
            }
            if (constraint.constant() != 0) {
                std::snprintf(number, sizeof number, " %c %g", constraint.constant() < 0 ? '-' : '+',
                              std::fabs(constraint.constant()));
                text += number;
            }
        } else {
            std::snprintf(number, sizeof number, "%g", constraint.constant());
            text += number;
        }
        if (constraint.priority() < UILayoutPriorityRequired) {
            std::snprintf(number, sizeof number, " @%g", constraint.priority());
            text += number;
        }
        return text;
    }

    static const char* attributeName(NSLayoutAttribute attribute) {
        switch (attribute) {
            case NSLayoutAttribute::Left:
                return "left";
            case NSLayoutAttribute::Right:
                return "right";
            case NSLayoutAttribute::Top:
                return "top";
            case NSLayoutAttribute::Bottom:
                return "bottom";
            case NSLayoutAttribute::Leading:
                return "leading";
            case NSLayoutAttribute::Trailing:
                return "trailing";
            case NSLayoutAttribute::Width:
                return "width";
            case NSLayoutAttribute::Height:
                return "height";
            case NSLayoutAttribute::CenterX:
                return "centerX";
            case NSLayoutAttribute::CenterY:
                return "centerY";
            case NSLayoutAttribute::Baseline:
                return "baseline";
            case NSLayoutAttribute::NotAnAttribute:
                break;
        }
        return "none";
    }

    UIView& root_;
    std::vector<UIView*> views_;
    std::unordered_map<const UIView*, int> index_;
    std::vector<Item> items_;
    layout::Solver solver_;
};

void cascade(UIView& view) {
    if (view.needsLayout()) {
        view.layoutSubviewsNow();
    }
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(view.subviews())) {
        cascade(*subview);
    }
}

}  // namespace

void LayoutEngine::layoutIfNeeded(UIView& root) {
    root.layoutScheduled_ = false;
    std::vector<UIView*> views;
    collect(root, views);
    bool needed = false;
    for (UIView* view : views) {
        needed = needed || view->needsLayout_;
    }
    if (!needed) {
        return;
    }
    Pass pass(root);
    if (pass.hasConstraints()) {
        CGSize size = root.frame().size;
        pass.pinRoot(size.width, UILayoutPriorityRequired, size.height, UILayoutPriorityRequired);
        pass.build();
        pass.solve();
        if (pass.hasWidthDependentViews()) {
            auto widths = pass.solvedWidths();
            Pass second(root);
            second.pinRoot(size.width, UILayoutPriorityRequired, size.height, UILayoutPriorityRequired);
            second.build(&widths);
            second.solve();
            second.apply();
        } else {
            pass.apply();
        }
    }
    cascade(root);
}

void LayoutEngine::scheduleLayout(UIView& view) {
    // A view still being constructed has no owner yet; it asks for layout again when it joins a tree.
    std::shared_ptr<UIView> root = view.weak_from_this().lock();
    if (!root) {
        return;
    }
    while (auto parent = root->superview()) {
        root = parent;
    }
    if (root->layoutScheduled_) {
        return;
    }
    root->layoutScheduled_ = true;
    std::weak_ptr<UIView> weakRoot = root;
    RunLoop::main().post([weakRoot] {
        if (auto strong = weakRoot.lock()) {
            strong->layoutIfNeeded();
        }
    });
}

CGSize LayoutEngine::fittingSize(UIView& view, const CGSize& target, UILayoutPriority horizontal,
                                 UILayoutPriority vertical) {
    Pass pass(view);
    pass.pinRoot(target.width, horizontal, target.height, vertical);
    pass.build();
    pass.solve();
    if (!pass.hasWidthDependentViews()) {
        return pass.rootSize();
    }
    auto widths = pass.solvedWidths();
    Pass second(view);
    second.pinRoot(target.width, horizontal, target.height, vertical);
    second.build(&widths);
    second.solve();
    return second.rootSize();
}

void LayoutEngine::autoresizeSubviews(UIView& view, const CGSize& oldSize) {
    CGSize newSize = view.bounds().size;
    for (const auto& subview : view.subviews()) {
        if (subview->autoresizingMask == UIViewAutoresizingNone ||
            !subview->translatesAutoresizingMaskIntoConstraints) {
            continue;
        }
        AxisRule h = horizontalRule(*subview, oldSize.width);
        AxisRule v = verticalRule(*subview, oldSize.height);
        double dw = newSize.width - oldSize.width;
        double dh = newSize.height - oldSize.height;
        subview->setFrame(
            CGRectMake(clean(h.offset + dw * h.offsetFactor), clean(v.offset + dh * v.offsetFactor),
                       clean(h.length + dw * h.lengthFactor), clean(v.length + dh * v.lengthFactor)));
    }
}

void LayoutEngine::dropConstraintsCrossing(UIView& subtree, UIView& oldRoot) {
    std::vector<UIView*> inside;
    collect(subtree, inside);
    auto isInside = [&](const std::shared_ptr<UIView>& view) {
        return view && std::find(inside.begin(), inside.end(), view.get()) != inside.end();
    };
    std::vector<UIView*> all = inside;
    collect(oldRoot, all);
    for (UIView* view : all) {
        for (const auto& constraint : std::vector<NSLayoutConstraintPtr>(view->constraints())) {
            if (!constraint->hasSecondItem()) {
                continue;
            }
            bool firstInside = isInside(constraint->firstItem());
            bool secondInside = isInside(constraint->secondItem());
            if (firstInside != secondInside) {
                view->removeConstraint(constraint);
            }
        }
    }
}
