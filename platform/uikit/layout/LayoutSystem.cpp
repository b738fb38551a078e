/*
 * Turns a view tree into linear equations, keeps them in one solver from pass to pass, and writes
 * the solved frames back. An update finds the views that matter to the solver, gives each four
 * variables, and states the root's size, kept frames, intrinsic sizes and constraints, in that
 * order. Each statement sits in a slot that remembers what was last offered, so an unchanged one
 * costs a comparison and no solver work. Constraints the solver refuses stay remembered and are
 * offered again once something has left it. Applying reads the solved variables, so it must follow
 * an update that completed; it sets frames parents first, then the content sizes of scroll views.
 */
#include "platform/uikit/layout/LayoutSystem.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/layout/LayoutEngine.h"
#include "platform/uikit/layout/Solver.h"

namespace {

double clean(double value) {
    double rounded = std::round(value * 1e6) / 1e6;
    return rounded == 0 ? 0 : rounded;
}

// Priorities map onto the solver's ranked strengths one to one.
double strengthOf(UILayoutPriority priority) {
    // Anything at or above the required priority becomes the solver's required strength, which can
    // make a constraint unsatisfiable instead of merely outvoted.
    if (priority >= UILayoutPriorityRequired) {
        return layout::strength::required;
    }
    // Below required, the priority is itself the strength, with negative ones raised to 0.
    return std::max(priority, 0.0);
}

// Compares exactly and term by term in order. The same sum written in another order counts as
// different, which only costs replacing the constraint; translation builds its terms in a fixed
// order, so unchanged input compares equal.
bool sameExpression(const layout::Expression& a, const layout::Expression& b) {
    if (a.constant() != b.constant() || a.terms().size() != b.terms().size()) {
        return false;
    }
    for (size_t i = 0; i < a.terms().size(); ++i) {
        if (!(a.terms()[i].variable == b.terms()[i].variable) ||
            a.terms()[i].coefficient != b.terms()[i].coefficient) {
            return false;
        }
    }
    return true;
}

// Strength is part of the comparison: a constraint whose priority alone changed has to leave the
// solver and be offered anew.
bool sameConstraint(const layout::Constraint& a, const layout::Constraint& b) {
    return a.relation() == b.relation() && a.strength() == b.strength() &&
           sameExpression(a.expression(), b.expression());
}

// Tells which axis a position adds up along. The default takes in the vertical attributes and also
// NotAnAttribute.
bool horizontal(NSLayoutAttribute attribute) {
    switch (attribute) {
        case NSLayoutAttribute::Left:
        case NSLayoutAttribute::Right:
        case NSLayoutAttribute::Leading:
        case NSLayoutAttribute::Trailing:
        case NSLayoutAttribute::CenterX:
        case NSLayoutAttribute::Width:
            return true;
        default:
            return false;
    }
}

const char* attributeName(NSLayoutAttribute attribute) {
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

// "UILabel.width == UIView.width * 0.5 + 10 @999", for the log of a refused constraint.
std::string describe(const NSLayoutConstraint& constraint) {
    // An item that is already gone is printed as "?", since the constraint may outlive its views.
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
            // The sign is printed apart from the magnitude, so a constant of -8 reads " - 8" and
            // not " + -8".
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

// How one axis of an autoresizing view follows its parent's size: start + factor * (new - old parent size).
struct AxisRule {
    // Position and size at the parent's old size, each with the fraction of the parent's growth it
    // takes. The two fractions add up to 1 at most when no part is negative; the rest goes to the
    // far margin.
    double offset;
    double offsetFactor;
    double length;
    double lengthFactor;
};

// Splits the parent's growth among the flexible parts (near margin, length, far margin) in
// proportion to their present sizes. With origin 20, length 60 and parent 100 the parts are 20, 60
// and 20; if both margins are flexible each takes half, so a parent grown to 140 puts the view at
// 40, still 60 long. With nothing flexible both factors stay 0 and the frame doesn't follow the
// parent.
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
            // Flexible parts that add up to nothing can't be split in proportion, so they share
            // equally: a view filling its parent with both margins flexible has parts 0, 100, 0
            // and gives each margin 1/2.
            share[i] = flexibleSum > 0 ? parts[i] / flexibleSum : 1.0 / flexibleCount;
        }
    }
    // The far margin's share isn't returned, as it is simply what the other two leave.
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

// One constraint of the solver, as last offered to it: held, or refused as unsatisfiable.
struct Slot {
    // Kept even after a refusal, so the next pass can tell that the same constraint is wanted
    // again and needn't offer or log it anew. Whenever `held` is true this has a value, which
    // withdraw relies on.
    std::optional<layout::Constraint> offered;
    bool held = false;
};

}  // namespace

// The state kept between passes. View and constraint states live behind unique_ptr, so the raw
// pointers to them in `order`, `parent` and `refused` stay valid while the maps grow, until the
// entry itself is erased.
struct LayoutSystem::Impl {
    // One view's part in the system. `left` and `top` are in the parent's coordinates, as a
    // frame's origin is.
    struct ViewState {
        std::weak_ptr<UIView> view;
        layout::Variable left{"left"}, top{"top"}, width{"width"}, height{"height"};
        // A scroll view's content size, when constraints from its content bind it.
        layout::Variable contentWidth{"contentWidth"}, contentHeight{"contentHeight"};
        // Set while constraints are translated and cleared at the start of each update; apply
        // writes only the content dimensions flagged here.
        bool bindsContentWidth = false;
        bool bindsContentHeight = false;
        // The root's pin, a kept frame (autoresizing) or the intrinsic size wishes.
        std::vector<Slot> ownSlots;
        // The width the intrinsic size was measured at, for views whose height follows their width.
        std::optional<double> measuredWidth;
        // Null for the root alone. `depth` counts the steps up to the root and lets commonAncestor
        // climb both sides evenly.
        ViewState* parent = nullptr;
        int depth = 0;
        // The update that last visited this view. A state whose number lags behind belongs to a
        // view that has left, and is erased.
        unsigned pass = 0;
        // The solved frame last written to the view. A frame placed by hand since (its superview's
        // layoutSubviews moving it) holds until the solution moves or the superview lays out again: on the
        // phone a subview takes its solved frame only in its superview's layout pass.
        std::optional<CGRect> applied;
    };
    struct ConstraintState {
        std::weak_ptr<NSLayoutConstraint> constraint;
        Slot slot;
        unsigned pass = 0;
    };

    layout::Solver solver;
    // Keyed by address without owning the view. A new view can get the address of a freed one, so
    // the weak pointer in the state is checked before an entry is reused.
    std::unordered_map<const UIView*, std::unique_ptr<ViewState>> views;
    std::unordered_map<const NSLayoutConstraint*, std::unique_ptr<ConstraintState>> constraints;
    // The views taking part, root first and each parent before its children.
    std::vector<ViewState*> order;
    unsigned pass = 0;
    // Something left the solver this pass, so refused constraints may fit now.
    bool loosened = false;
    // Slots refused during this update, with the constraint to name in the log, or null for a
    // view's own slots. The pointers reach into `ownSlots` vectors, so they must be used before
    // anything resizes those again.
    std::vector<std::pair<Slot*, const NSLayoutConstraint*>> refused;
    std::string rootName;
    // The tree's structure count when the last completed update began, and its root: while both hold,
    // `order` is what walking the tree again would find.
    const UIView* structureRoot = nullptr;
    unsigned long long structureSeen = 0;

    // Empties the slot, taking its constraint out of the solver first if it was held. Only a real
    // removal sets `loosened`, because forgetting a refused constraint frees no room for others.
    void withdraw(Slot& slot) {
        if (slot.held) {
            solver.removeConstraint(*slot.offered);
            loosened = true;
        }
        slot.offered.reset();
        slot.held = false;
    }

    // Expects a slot that holds nothing. A refusal is caught here and the pass goes on without
    // that constraint; any other exception leaves update and reaches its caller.
    void offer(Slot& slot, const layout::Constraint& constraint, const NSLayoutConstraint* source, bool log) {
        // Remembered before the attempt, so that a refused constraint is known too.
        slot.offered = constraint;
        try {
            solver.addConstraint(constraint);
            slot.held = true;
        } catch (const layout::UnsatisfiableConstraint&) {
            slot.held = false;
            refused.emplace_back(&slot, source);
            if (log) {
                if (source) {
                    std::fprintf(stderr, "layout: unable to satisfy %s in %s; it is ignored\n",
                                 describe(*source).c_str(), rootName.c_str());
                } else {
                    std::fprintf(stderr, "layout: unable to satisfy a constraint of %s; it is ignored\n",
                                 rootName.c_str());
                }
            }
        }
    }

    // Makes `slot` hold `wanted` (or nothing), touching the solver only when it differs from what it holds.
    void sync(Slot& slot, const std::optional<layout::Constraint>& wanted, const NSLayoutConstraint* source) {
        if (wanted && slot.offered && sameConstraint(*wanted, *slot.offered)) {
            // Still wanted and still refused: it is queued for another try if something leaves the
            // solver, without a second log line.
            if (!slot.held) {
                refused.emplace_back(&slot, source);
            }
            return;
        }
        // The old constraint goes before the new one comes, or a required "width == 100" would
        // make its own replacement "width == 120" unsatisfiable.
        withdraw(slot);
        if (wanted) {
            offer(slot, *wanted, source, true);
        }
    }

    // Slots are matched by index, so callers must list their constraints in a steady order for
    // unchanged ones to be recognized.
    void syncAll(std::vector<Slot>& slots, const std::vector<layout::Constraint>& wanted) {
        // Surplus slots are emptied before the resize below: a slot destroyed while held would
        // leave its constraint in the solver with nothing left to remove it by.
        for (size_t i = wanted.size(); i < slots.size(); ++i) {
            withdraw(slots[i]);
        }
        slots.resize(wanted.size());
        for (size_t i = 0; i < wanted.size(); ++i) {
            sync(slots[i], wanted[i], nullptr);
        }
    }

    // Must run before a view's state is destroyed, for the same reason: the solver would keep its
    // constraints.
    void drop(ViewState& state) {
        for (Slot& slot : state.ownSlots) {
            withdraw(slot);
        }
    }

    // The view's state if it takes part in the current update, else null; a null view is never a
    // key and gives null as well.
    ViewState* stateOf(const UIView* view) const {
        auto it = views.find(view);
        return it == views.end() || it->second->pass != pass ? nullptr : it->second.get();
    }

    // Views the solver must know: the root, views placed by constraints or holding them, views a constraint
    // names, and every ancestor of those (positions add up through them). A view that keeps its frame and
    // that no constraint touches, with all below it, stays out: nothing in the solver could move it, and
    // leaving it in made a block of thousands of framed buttons cost a re-solve of all of them each pass.
    std::unordered_set<const UIView*> involved;

    // Climbs from the view to the root and stops at the first ancestor already in the set, whose
    // own ancestors were added with it. A view outside the tree climbs to the top of its own tree;
    // such entries do no harm, since collect walks down from the root and doesn't meet them.
    void involve(const UIView* view, const UIView& root) {
        std::shared_ptr<UIView> holder;
        while (view && involved.insert(view).second && view != &root) {
            // `holder` keeps the superview alive while the loop uses its raw pointer.
            holder = view->superview();
            view = holder.get();
        }
    }

    // Walks the whole tree, including views that end up left out, because a constraint anywhere
    // may name a view elsewhere. It has to finish before collect starts.
    void findInvolved(UIView& view, UIView& root) {
        // A view holding constraints is involved too: the pass reads them from the views it visits.
        if (&view != &root &&
            (!view.translatesAutoresizingMaskIntoConstraints || !view.constraints().empty())) {
            involve(&view, root);
        }
        for (const auto& constraint : view.constraints()) {
            involve(constraint->firstItem().get(), root);
            if (constraint->hasSecondItem()) {
                involve(constraint->secondItem().get(), root);
            }
        }
        for (const auto& subview : view.subviews()) {
            findInvolved(*subview, root);
        }
    }

    // Gives each involved view its state and its place in `order`, parents first. Skipping an
    // uninvolved subview skips all below it, which loses nothing: involve adds every ancestor of
    // an involved view.
    void collect(UIView& view, ViewState* parent) {
        auto& entry = views[&view];
        // The entry belongs to a view that is gone and whose address this one now has; its
        // constraints leave the solver before its variables are replaced.
        if (entry && entry->view.lock().get() != &view) {
            drop(*entry);
            entry.reset();
        }
        if (!entry) {
            entry = std::make_unique<ViewState>();
            entry->view = view.weak_from_this();
        }
        entry->parent = parent;
        entry->depth = parent ? parent->depth + 1 : 0;
        entry->pass = pass;
        entry->bindsContentWidth = false;
        entry->bindsContentHeight = false;
        order.push_back(entry.get());
        for (const auto& subview : view.subviews()) {
            if (involved.count(subview.get())) {
                collect(*subview, entry.get());
            }
        }
    }

    // The temporary pointer is released on return, so the reference lasts only as long as the tree
    // keeps the view. The view must still exist; apply, where it may not, locks the pointer
    // itself.
    static UIView& viewOf(const ViewState& state) { return *state.view.lock(); }

    // The constraints that keep an autoresizing view's frame, following its parent's size.
    static std::vector<layout::Constraint> keptFrame(const ViewState& state, UIView& view) {
        // The root has no parent and is pinned instead, so this is for the views after it in
        // `order`.
        const ViewState& parent = *state.parent;
        UIView& parentView = viewOf(parent);
        CGSize parentSize = parentView.bounds().size;
        AxisRule h = horizontalRule(view, parentSize.width);
        AxisRule v = verticalRule(view, parentSize.height);
        // The parent's growth from its size now to its solved size. For a view 300 wide with
        // flexible width in a parent 320 wide this gives width == 300 + (parent.width - 320), so a
        // parent solved at 375 makes it 355. A parent that keeps its size leaves the frame as it
        // is.
        layout::Expression dw = layout::Expression(parent.width) - parentSize.width;
        layout::Expression dh = layout::Expression(parent.height) - parentSize.height;
        using layout::Relation;
        return {
            layout::Constraint(state.left, Relation::Equal, h.offset + dw * h.offsetFactor),
            layout::Constraint(state.width, Relation::Equal, h.length + dw * h.lengthFactor),
            layout::Constraint(state.top, Relation::Equal, v.offset + dh * v.offsetFactor),
            layout::Constraint(state.height, Relation::Equal, v.length + dh * v.lengthFactor),
        };
    }

    static void sizeWishes(std::vector<layout::Constraint>& out, const layout::Variable& variable,
                           double size, UIView& view, UILayoutConstraintAxis axis) {
        // A negative size means the view has no intrinsic size on this axis, so it wishes for
        // nothing there.
        if (size < 0) {
            return;
        }
        // Two one-sided wishes in place of one equality, so shrinking and growing can be resisted
        // differently. A size of 80 gives width >= 80 at the compression resistance and width <=
        // 80 at the hugging priority; with 750 and 250 the view is stretched more readily than
        // squeezed.
        out.emplace_back(variable, layout::Relation::GreaterOrEqual, size,
                         strengthOf(view.contentCompressionResistancePriority(axis)));
        out.emplace_back(variable, layout::Relation::LessOrEqual, size,
                         strengthOf(view.contentHuggingPriority(axis)));
    }

    std::vector<layout::Constraint> intrinsicWishes(ViewState& state, UIView& view) {
        CGSize intrinsic;
        // Starts from the width solved last time, so an unchanged wrapping view repeats its old
        // wishes and nothing is replaced. Until it has been measured once, its unconstrained size
        // is used.
        if (view.hasWidthDependentIntrinsicSize() && state.measuredWidth) {
            intrinsic = view.intrinsicContentSizeForWidth(*state.measuredWidth);
        } else {
            intrinsic = view.intrinsicContentSize();
        }
        std::vector<layout::Constraint> wishes;
        sizeWishes(wishes, state.width, intrinsic.width, view, UILayoutConstraintAxis::Horizontal);
        sizeWishes(wishes, state.height, intrinsic.height, view, UILayoutConstraintAxis::Vertical);
        return wishes;
    }

    // Fixes the root's corner at 0,0, so solved positions are relative to it. At less than
    // required priority the content may push the size away from `size`, which is how a fitting
    // size comes out; the two last constraints keep it from going below 0.
    void pinRoot(ViewState& root, const CGSize& size, UILayoutPriority horizontalPriority,
                 UILayoutPriority verticalPriority) {
        using layout::Relation;
        syncAll(
            root.ownSlots,
            {
                layout::Constraint(root.left, Relation::Equal, 0.0),
                layout::Constraint(root.top, Relation::Equal, 0.0),
                layout::Constraint(root.width, Relation::Equal, size.width, strengthOf(horizontalPriority)),
                layout::Constraint(root.height, Relation::Equal, size.height, strengthOf(verticalPriority)),
                layout::Constraint(root.width, Relation::GreaterOrEqual, 0.0),
                layout::Constraint(root.height, Relation::GreaterOrEqual, 0.0),
            });
    }

    // Lifts the deeper side, or `a` when both are level, until they meet. Either view can itself
    // be the ancestor, as when a subview is tied to its superview.
    static const ViewState* commonAncestor(const ViewState* a, const ViewState* b) {
        while (a && b && a != b) {
            if (a->depth >= b->depth) {
                a = a->parent;
            } else {
                b = b->parent;
            }
        }
        return a == b ? a : nullptr;
    }

    // Scroll views whose content size the constraints of their content decide; tables and collections
    // size their content themselves.
    static bool bindsContent(const UIView& view) {
        return dynamic_cast<const UIScrollView*>(&view) && !dynamic_cast<const UITableView*>(&view) &&
               !dynamic_cast<const UICollectionView*>(&view);
    }

    // An attribute in terms of the view's own variables, in its parent's coordinates. Leading and
    // trailing are taken as left and right, and the baseline as the bottom edge.
    static layout::Expression attribute(const ViewState& state, NSLayoutAttribute attribute) {
        using layout::Expression;
        switch (attribute) {
            case NSLayoutAttribute::Left:
            case NSLayoutAttribute::Leading:
                return Expression(state.left);
            case NSLayoutAttribute::Right:
            case NSLayoutAttribute::Trailing:
                return Expression(state.left) + state.width;
            case NSLayoutAttribute::Top:
                return Expression(state.top);
            case NSLayoutAttribute::Bottom:
            case NSLayoutAttribute::Baseline:
                return Expression(state.top) + state.height;
            case NSLayoutAttribute::CenterX:
                return Expression(state.left) + 0.5 * Expression(state.width);
            case NSLayoutAttribute::CenterY:
                return Expression(state.top) + 0.5 * Expression(state.height);
            case NSLayoutAttribute::Width:
                return Expression(state.width);
            case NSLayoutAttribute::Height:
                return Expression(state.height);
            case NSLayoutAttribute::NotAnAttribute:
                break;
        }
        return Expression(0.0);
    }

    // The attribute in the coordinates of `ancestor`, whose own edges are its content's edges. Between a
    // scroll view and its content, the far edges are those of the content area, so its size follows.
    layout::Expression positionIn(ViewState& state, NSLayoutAttribute which, const ViewState& ancestor,
                                  bool towardsContent) {
        // Sizes are the same in any coordinates, so they need no ancestor.
        if (NSLayoutConstraint::isSizeAttribute(which)) {
            return attribute(state, which);
        }
        bool isX = horizontal(which);
        if (&state == &ancestor) {
            // A scroll view tied to something inside it: "content.right == scroll.right" is stated
            // against `contentWidth`, not the visible width, so a content view 900 wide at 0 makes
            // the scroll view's content 900 wide. The flag tells apply to write that dimension.
            if (towardsContent && bindsContent(viewOf(state))) {
                switch (which) {
                    case NSLayoutAttribute::Right:
                    case NSLayoutAttribute::Trailing:
                        state.bindsContentWidth = true;
                        return layout::Expression(state.contentWidth);
                    case NSLayoutAttribute::Bottom:
                    case NSLayoutAttribute::Baseline:
                        state.bindsContentHeight = true;
                        return layout::Expression(state.contentHeight);
                    default:
                        break;
                }
            }
            // Its own edges in its own content: from 0 to its size.
            layout::Expression extent =
                isX ? layout::Expression(state.width) : layout::Expression(state.height);
            switch (which) {
                case NSLayoutAttribute::Right:
                case NSLayoutAttribute::Trailing:
                case NSLayoutAttribute::Bottom:
                case NSLayoutAttribute::Baseline:
                    return extent;
                case NSLayoutAttribute::CenterX:
                case NSLayoutAttribute::CenterY:
                    return extent * 0.5;
                default:
                    return layout::Expression(0.0);
            }
        }
        // Frames are kept in the parent's coordinates: up to the ancestor, each parent's frame origin less
        // its bounds origin (a scroll view's offset) adds to the position.
        layout::Expression position = attribute(state, which);
        // A view at x 10 inside a box at x 20 whose bounds start at 5 is at 10 + 20 - 5 = 25 in
        // the ancestor. The ancestor's own bounds origin isn't subtracted, so the result is in its
        // content coordinates. Bounds origins enter as plain numbers: after a scroll the
        // expression differs, and the next update replaces the constraint.
        for (const ViewState* parent = state.parent; parent && parent != &ancestor; parent = parent->parent) {
            const UIView& view = viewOf(*parent);
            if (isX) {
                position += layout::Expression(parent->left) - view.bounds().origin.x;
            } else {
                position += layout::Expression(parent->top) - view.bounds().origin.y;
            }
        }
        return position;
    }

    // Builds the solver's form of a constraint, or nothing when it can't apply: an item is gone or
    // takes no part in this tree, or a position is given without a second item to measure it from.
    // Nothing makes sync withdraw whatever the slot held.
    std::optional<layout::Constraint> translate(const NSLayoutConstraint& constraint) {
        ViewState* a = stateOf(constraint.firstItem().get());
        if (!a) {
            return std::nullopt;
        }
        layout::Expression lhs(0.0);
        layout::Expression rhs(constraint.constant());
        if (!constraint.hasSecondItem()) {
            if (!NSLayoutConstraint::isSizeAttribute(constraint.firstAttribute())) {
                return std::nullopt;
            }
            lhs = attribute(*a, constraint.firstAttribute());
        } else {
            ViewState* b = stateOf(constraint.secondItem().get());
            const ViewState* ancestor = b ? commonAncestor(a, b) : nullptr;
            if (!ancestor) {
                return std::nullopt;
            }
            // Both sides are expressed in the nearest common ancestor's coordinates, or they
            // couldn't be compared. The last argument tells whether the other item is something
            // other than the ancestor, so a view tied to itself uses its own size and not its
            // content size.
            lhs = positionIn(*a, constraint.firstAttribute(), *ancestor, b != ancestor);
            rhs = positionIn(*b, constraint.secondAttribute(), *ancestor, a != ancestor) *
                      constraint.multiplier() +
                  constraint.constant();
        }
        layout::Relation relation = constraint.relation() == NSLayoutRelation::Equal ? layout::Relation::Equal
                                    : constraint.relation() == NSLayoutRelation::LessThanOrEqual
                                        ? layout::Relation::LessOrEqual
                                        : layout::Relation::GreaterOrEqual;
        return layout::Constraint(lhs, relation, rhs, strengthOf(constraint.priority()));
    }

    // Measures wrapping views again at the widths just solved; true when a size wish changed.
    bool remeasure() {
        bool changed = false;
        for (size_t i = 1; i < order.size(); ++i) {
            ViewState& state = *order[i];
            UIView& view = viewOf(state);
            // Views that keep their frames state no size wishes, so there is nothing to measure
            // again.
            if (view.translatesAutoresizingMaskIntoConstraints || !view.hasWidthDependentIntrinsicSize()) {
                continue;
            }
            double width = state.width.value();
            // An unmeasured view has no width here and so compares as different. Stopping at an
            // equal width is what lets the rounds in update end early.
            if (state.measuredWidth == width) {
                continue;
            }
            state.measuredWidth = width;
            syncAll(state.ownSlots, intrinsicWishes(state, view));
            changed = true;
        }
        return changed;
    }

    void retryRefused() {
        // The list is moved out first, because offer appends whatever fails again to `refused`.
        auto pending = std::move(refused);
        refused.clear();
        for (auto& [slot, source] : pending) {
            if (!slot->held && slot->offered) {
                // A copy, since offer assigns to the same `offered` this value comes from.
                // Failures aren't logged this time, having been reported when first refused.
                layout::Constraint constraint = *slot->offered;
                offer(*slot, constraint, source, false);
            }
        }
    }

    // Brings the solver in line with the tree: find the views, gather their constraints, remove
    // what left, state everything, solve. Steps that ask views for their sizes run views' code,
    // and an exception may end the pass midway; either way the structure is then not marked as
    // known.
    void update(UIView& root, const CGSize& size, UILayoutPriority horizontalPriority,
                UILayoutPriority verticalPriority) {
        ++pass;
        loosened = false;
        refused.clear();
        rootName = root.className();
        // Read before any view's code runs, so a change made during the pass shows as a difference
        // at the end.
        const unsigned long long structure = LayoutEngine::structureVersion();
        const bool known = structureRoot == &root && structureSeen == structure;
        // Views' code run by this pass may change the tree: until it completes, nothing is known.
        structureRoot = nullptr;
        if (known) {
            // A change of constants, frames or sizes only: the same views take part, in the same order,
            // and a block of thousands of framed views is not walked again for them.
            for (ViewState* state : order) {
                state->pass = pass;
                state->bindsContentWidth = false;
                state->bindsContentHeight = false;
            }
        } else {
            // The root goes in first: involve stops climbing there, and the root takes part even
            // without constraints.
            order.clear();
            involved.clear();
            involved.insert(&root);
            findInvolved(root, root);
            collect(root, nullptr);
        }

        // Constraints are only gathered here; translating them waits until departed ones are out
        // of the solver and the views' own slots are up to date.
        std::vector<std::pair<ConstraintState*, NSLayoutConstraint*>> stated;
        for (ViewState* state : order) {
            for (const auto& constraint : viewOf(*state).constraints()) {
                auto& entry = constraints[constraint.get()];
                // As with views, a new constraint may have the address of a freed one, so the
                // stored weak pointer decides whether the entry is really its own.
                if (entry && entry->constraint.lock() != constraint) {
                    withdraw(entry->slot);
                    entry.reset();
                }
                if (!entry) {
                    entry = std::make_unique<ConstraintState>();
                    entry->constraint = constraint;
                }
                entry->pass = pass;
                stated.emplace_back(entry.get(), constraint.get());
            }
        }
        // What left the tree leaves the solver first, which frees room for what comes in.
        for (auto it = constraints.begin(); it != constraints.end();) {
            if (it->second->pass != pass) {
                withdraw(it->second->slot);
                it = constraints.erase(it);
            } else {
                ++it;
            }
        }
        // A view that left the tree, or that no constraint involves any longer, takes its own
        // constraints out with it.
        for (auto it = views.begin(); it != views.end();) {
            if (it->second->pass != pass) {
                drop(*it->second);
                it = views.erase(it);
            } else {
                ++it;
            }
        }

        // Order matters among required constraints: whichever would contradict those already held
        // is refused. On a first update the root's pin and kept frames therefore win over the
        // constraints stated after them.
        pinRoot(*order[0], size, horizontalPriority, verticalPriority);
        for (size_t i = 1; i < order.size(); ++i) {
            ViewState& state = *order[i];
            UIView& view = viewOf(state);
            if (view.translatesAutoresizingMaskIntoConstraints) {
                // Forgets the measured width, so that a view later placed by constraints starts
                // from its unconstrained size again.
                state.measuredWidth.reset();
                syncAll(state.ownSlots, keptFrame(state, view));
            } else {
                syncAll(state.ownSlots, intrinsicWishes(state, view));
            }
        }
        for (auto& [entry, constraint] : stated) {
            sync(entry->slot, translate(*constraint), constraint);
        }
        // One more try, now that everything wanted has been offered. It must come before
        // remeasure, which may resize the slot vectors that `refused` points into.
        if (loosened) {
            retryRefused();
        }
        solver.updateVariables();
        // Text wraps by width, but its width is known only after solving: a label wished for at
        // 400 by 20 and solved 200 wide needs a new height, which may shift widths in turn. Two
        // rounds at most keep a layout that never settles from looping; the last measured widths
        // carry over to the next update.
        for (int round = 0; round < 2 && remeasure(); ++round) {
            solver.updateVariables();
        }
        // Only a pass during which nothing changed the structure lets the next one reuse `order`.
        if (LayoutEngine::structureVersion() == structure) {
            structureRoot = &root;
            structureSeen = structure;
        }
    }

    // Setting a frame runs the view's own code, which may change the tree: views are held while they are
    // set, and those that left are skipped.
    void apply() {
        // Starts after the root, whose frame isn't written. Setting a frame may start another
        // update that rebuilds `order`, so the loop goes by index, reads the size anew each time
        // and uses no state after setFrame.
        for (size_t i = 1; i < order.size(); ++i) {
            ViewState& state = *order[i];
            auto view = state.view.lock();
            auto parentView = state.parent->view.lock();
            // Views that keep their frames were in the solver so that others could be placed
            // against them; their solved frames aren't written here.
            if (!view || !parentView || view->superview() != parentView ||
                view->translatesAutoresizingMaskIntoConstraints) {
                continue;
            }
            CGRect frame = CGRectMake(clean(state.left.value()), clean(state.top.value()),
                                      clean(state.width.value()), clean(state.height.value()));
            // Say a view was solved at x 20 and its superview then moved it to 30. If x is solved
            // at 20 again it stays at 30, unless the superview is due for layout; a solution of 25
            // is written at once. Parents come first, and layoutSubviews runs only after apply, so
            // the superview's flag still tells whether it asked.
            bool solutionMoved = !state.applied || *state.applied != frame;
            state.applied = frame;
            if (frame != view->frame() && (solutionMoved || parentView->needsLayout())) {
                view->setFrame(frame);
            }
        }
        for (ViewState* state : order) {
            if (!state->bindsContentWidth && !state->bindsContentHeight) {
                continue;
            }
            auto view = state->view.lock();
            if (!view) {
                continue;
            }
            // The cast holds because the flags are set only for views that bindsContent found to
            // be scroll views.
            auto& scroll = static_cast<UIScrollView&>(*view);
            // Starts from the present content size, so a dimension that no constraint binds keeps
            // its value.
            CGSize content = scroll.contentSize();
            if (state->bindsContentWidth) {
                content.width = std::max(0.0, clean(state->contentWidth.value()));
            }
            if (state->bindsContentHeight) {
                content.height = std::max(0.0, clean(state->contentHeight.value()));
            }
            // Setting the size only when it differs avoids running the scroll view's code for
            // nothing.
            if (content != scroll.contentSize()) {
                scroll.setContentSize(content);
            }
        }
    }
};

LayoutSystem::LayoutSystem() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as destroying the unique_ptr needs its full type.
LayoutSystem::~LayoutSystem() = default;

// May throw what the solver or a view's code throws, beyond the refusals handled inside; the
// caller then shouldn't apply the result.
void LayoutSystem::update(UIView& root, const CGSize& size, UILayoutPriority horizontal,
                          UILayoutPriority vertical) {
    impl_->update(root, size, horizontal, vertical);
}

void LayoutSystem::apply() {
    impl_->apply();
}

// False before the first completed update, after one that threw, and after a structure change in
// any tree, as the count is shared by all of them. A false answer costs only a walk of the tree.
bool LayoutSystem::knowsStructureOf(const UIView& root) const {
    return impl_->structureRoot == &root && impl_->structureSeen == LayoutEngine::structureVersion();
}

// Meaningful after an update; before one, `order` is empty and at() throws std::out_of_range.
CGSize LayoutSystem::rootSize() const {
    const auto& root = *impl_->order.at(0);
    return {clean(root.width.value()), clean(root.height.value())};
}

// The rule of keptFrame worked out directly, without a solver. A view at x 20, 280 wide with
// flexible width, in a parent going from 320 to 375, has dw 55 and a width factor of 1: it stays
// at 20 and becomes 335 wide. The view's frame must still be the one that goes with
// `oldParentSize`.
CGRect LayoutSystem::autoresizedFrame(const UIView& view, const CGSize& oldParentSize,
                                      const CGSize& newParentSize) {
    AxisRule h = horizontalRule(view, oldParentSize.width);
    AxisRule v = verticalRule(view, oldParentSize.height);
    double dw = newParentSize.width - oldParentSize.width;
    double dh = newParentSize.height - oldParentSize.height;
    return CGRectMake(clean(h.offset + dw * h.offsetFactor), clean(v.offset + dh * v.offsetFactor),
                      clean(h.length + dw * h.lengthFactor), clean(v.length + dh * v.lengthFactor));
}
