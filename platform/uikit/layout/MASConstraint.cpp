/*
 * Turns chained layout statements about one view into NSLayoutConstraint objects and keeps them
 * adjustable afterwards. A chain first collects attributes as parts, then a relation and target,
 * then constants, multiplier and priority; nothing reaches the view until install builds one
 * constraint per part. Installed groups are listed in a registry held by the view, which is how a
 * later update finds constraints to reuse and a remake finds those to remove. The free functions
 * at the end run a caller's block against a maker and then install what it gathered.
 */
#include "platform/uikit/layout/MASConstraint.h"

#include <algorithm>

#include "platform/uikit/UIView.h"

namespace {
// Decides which half of a point a part takes in relate: x for the attributes listed here, y for
// the rest.
bool isHorizontalPosition(NSLayoutAttribute a) {
    return a == NSLayoutAttribute::Left || a == NSLayoutAttribute::Right || a == NSLayoutAttribute::Leading ||
           a == NSLayoutAttribute::Trailing || a == NSLayoutAttribute::CenterX;
}

// Equality with the constant left out, since the constant is what an update may change in place.
// Multiplier and priority do count: restating a width at another priority finds no match and adds
// a second constraint beside the first.
bool similar(const NSLayoutConstraint& a, const NSLayoutConstraint& b) {
    return a.firstItem() == b.firstItem() && a.firstAttribute() == b.firstAttribute() &&
           a.secondItem() == b.secondItem() && a.secondAttribute() == b.secondAttribute() &&
           a.relation() == b.relation() && a.multiplier() == b.multiplier() && a.priority() == b.priority();
}
}  // namespace

MASConstraint::MASConstraint(const std::shared_ptr<UIView>& view) : view_(view) {}

MASConstraint& MASConstraint::with(NSLayoutAttribute attribute) {
    parts_.push_back({attribute, 0});
    return *this;
}

MASConstraint& MASConstraint::edges() {
    return with(NSLayoutAttribute::Top)
        .with(NSLayoutAttribute::Left)
        .with(NSLayoutAttribute::Bottom)
        .with(NSLayoutAttribute::Right);
}

MASConstraint& MASConstraint::size() {
    return with(NSLayoutAttribute::Width).with(NSLayoutAttribute::Height);
}

MASConstraint& MASConstraint::center() {
    return with(NSLayoutAttribute::CenterX).with(NSLayoutAttribute::CenterY);
}

// Call this after the attributes are named, because the loop fills in constants only for parts
// that exist by then. A number goes to each part, a size or point is split by attribute, and a
// view or view attribute leaves the constants as they were.
MASConstraint& MASConstraint::relate(NSLayoutRelation relation, const Target& target) {
    relation_ = relation;
    // A view target is kept weakly (as its same attribute), so a child tied to its parent holds no cycle.
    if (auto view = std::get_if<std::shared_ptr<UIView>>(&target)) {
        // NotAnAttribute is a marker that build replaces with the part's own attribute, so edges()
        // against a view ties top to top, left to left and so on.
        target_ = MASViewAttribute{*view, NSLayoutAttribute::NotAnAttribute};
    } else {
        target_ = target;
    }
    for (auto& part : parts_) {
        if (const double* number = std::get_if<double>(&target)) {
            part.constant = *number;
        } else if (const CGSize* size = std::get_if<CGSize>(&target)) {
            part.constant = part.attribute == NSLayoutAttribute::Height ? size->height : size->width;
        } else if (const CGPoint* point = std::get_if<CGPoint>(&target)) {
            part.constant = isHorizontalPosition(part.attribute) ? point->x : point->y;
        }
    }
    refreshConstants();
    return *this;
}

// Replaces the constant and does not add to it: relating to 5 and then offsetting by 3 leaves 3.
MASConstraint& MASConstraint::offset(double value) {
    for (auto& part : parts_) {
        part.constant = value;
    }
    refreshConstants();
    return *this;
}

// Bottom and right are negated so that positive insets shrink the view inward: with a bottom inset
// of 8, the view's bottom is its target's bottom minus 8. Sizes and centres keep their constants.
MASConstraint& MASConstraint::insets(const UIEdgeInsets& insets) {
    for (auto& part : parts_) {
        switch (part.attribute) {
            case NSLayoutAttribute::Left:
            case NSLayoutAttribute::Leading:
                part.constant = insets.left;
                break;
            case NSLayoutAttribute::Top:
                part.constant = insets.top;
                break;
            case NSLayoutAttribute::Bottom:
            case NSLayoutAttribute::Baseline:
                part.constant = -insets.bottom;
                break;
            case NSLayoutAttribute::Right:
            case NSLayoutAttribute::Trailing:
                part.constant = -insets.right;
                break;
            default:
                break;
        }
    }
    refreshConstants();
    return *this;
}

MASConstraint& MASConstraint::sizeOffset(const CGSize& offset) {
    for (auto& part : parts_) {
        if (part.attribute == NSLayoutAttribute::Width) {
            part.constant = offset.width;
        } else if (part.attribute == NSLayoutAttribute::Height) {
            part.constant = offset.height;
        }
    }
    refreshConstants();
    return *this;
}

MASConstraint& MASConstraint::centerOffset(const CGPoint& offset) {
    for (auto& part : parts_) {
        if (part.attribute == NSLayoutAttribute::CenterX) {
            part.constant = offset.x;
        } else if (part.attribute == NSLayoutAttribute::CenterY) {
            part.constant = offset.y;
        }
    }
    refreshConstants();
    return *this;
}

// Read only when build runs, so constraints already installed keep their multiplier, unlike
// constants and priority, which are passed on at once.
MASConstraint& MASConstraint::multipliedBy(double multiplier) {
    multiplier_ = multiplier;
    return *this;
}

MASConstraint& MASConstraint::priority(UILayoutPriority priority) {
    priority_ = priority;
    for (const auto& constraint : installed_) {
        constraint->setPriority(priority);
    }
    return *this;
}

// Pairs constraints with parts by position. Before install the list is empty, so the setters above
// merely store values for build to use.
void MASConstraint::refreshConstants() {
    for (size_t i = 0; i < installed_.size() && i < parts_.size(); ++i) {
        installed_[i]->setConstant(parts_[i].constant);
    }
}

// Returns null when the view is gone, when relate was never called or when the target view is
// gone; install skips such a part.
NSLayoutConstraintPtr MASConstraint::build(const Part& part) const {
    auto view = view_.lock();
    if (!view || !target_) {
        return nullptr;
    }
    std::shared_ptr<UIView> second;
    NSLayoutAttribute secondAttribute = part.attribute;
    // A size given as a bare value has no second item, so a width of 50 stands on its constant
    // alone.
    bool sizePart = NSLayoutConstraint::isSizeAttribute(part.attribute);
    if (auto attribute = std::get_if<MASViewAttribute>(&*target_)) {
        second = attribute->view.lock();
        if (attribute->attribute != NSLayoutAttribute::NotAnAttribute) {
            secondAttribute = attribute->attribute;
        }
        if (!second) {
            return nullptr;
        }
    } else if (!sizePart) {
        // A bare value for a position is measured from the superview's same edge.
        second = view->superview();
    }
    auto constraint = NSLayoutConstraint::constraintWithItem(view, part.attribute, relation_, second,
                                                             secondAttribute, multiplier_, part.constant);
    constraint->setPriority(priority_);
    return constraint;
}

// Does nothing on a group that is already installed. With updateExisting, a matching constraint
// from a registered group gets the new constant and is then held by both groups.
void MASConstraint::install(bool updateExisting) {
    auto view = view_.lock();
    if (!view || isInstalled()) {
        return;
    }
    auto& registry = view->installedMASConstraints();
    for (const auto& part : parts_) {
        NSLayoutConstraintPtr constraint = build(part);
        if (!constraint) {
            continue;
        }
        NSLayoutConstraintPtr existing;
        if (updateExisting) {
            for (const auto& group : registry) {
                for (const auto& candidate : group->installed_) {
                    if (!existing && similar(*candidate, *constraint)) {
                        existing = candidate;
                    }
                }
            }
        }
        if (existing) {
            existing->setConstant(constraint->constant());
            installed_.push_back(existing);
        } else {
            view->addConstraint(constraint);
            installed_.push_back(constraint);
        }
    }
    // Registration waits until the loop is done, and the search keeps a group from being listed
    // twice. shared_from_this needs the group to be owned by a shared_ptr, which add() provides.
    if (std::find(registry.begin(), registry.end(), shared_from_this()) == registry.end()) {
        registry.push_back(shared_from_this());
    }
}

// Removes constraints from their first item, the view install added them to. The caller must hold
// its own reference to the group, as the registry's may be the last one and is dropped before
// installed_ is cleared.
void MASConstraint::uninstall() {
    auto view = view_.lock();
    if (view) {
        for (const auto& constraint : installed_) {
            if (auto owner = constraint->firstItem()) {
                owner->removeConstraint(constraint);
            }
        }
        auto& registry = view->installedMASConstraints();
        registry.erase(std::remove(registry.begin(), registry.end(), shared_from_this()), registry.end());
    }
    installed_.clear();
}

// The returned reference stays valid as more groups are added, because the vector holds pointers
// and the groups themselves do not move.
MASConstraint& MASConstraintMaker::add() {
    groups_.push_back(std::make_shared<MASConstraint>(view_));
    return *groups_.back();
}

std::vector<std::shared_ptr<MASConstraint>> MASConstraintMaker::install(bool updateExisting,
                                                                        bool removeExisting) {
    if (removeExisting) {
        // Loops over a copy because uninstall erases from the registry, which would invalidate the
        // iteration; the copy also keeps each group alive while it is being uninstalled.
        for (const auto& group :
             std::vector<std::shared_ptr<MASConstraint>>(view_->installedMASConstraints())) {
            group->uninstall();
        }
    }
    for (const auto& group : groups_) {
        group->install(updateExisting);
    }
    return groups_;
}

namespace {
std::vector<std::shared_ptr<MASConstraint>> run(const std::shared_ptr<UIView>& view,
                                                const std::function<void(MASConstraintMaker&)>& block,
                                                bool update, bool remake) {
    // Without this, the view's frame would also be turned into constraints, which could conflict
    // with those from the block.
    view->translatesAutoresizingMaskIntoConstraints = false;
    MASConstraintMaker maker(view);
    block(maker);
    return maker.install(update, remake);
}
}  // namespace

std::vector<std::shared_ptr<MASConstraint>> mas_makeConstraints(
    const std::shared_ptr<UIView>& view, const std::function<void(MASConstraintMaker&)>& block) {
    return run(view, block, false, false);
}

// Constraints the block does not mention stay in place. If a top constraint holds 10 and the block
// states the same one with 20, the existing object is set to 20.
std::vector<std::shared_ptr<MASConstraint>> mas_updateConstraints(
    const std::shared_ptr<UIView>& view, const std::function<void(MASConstraintMaker&)>& block) {
    return run(view, block, true, false);
}

// The old groups are removed after the block has run, just before the new ones are installed, so
// the block still sees the earlier constraints.
std::vector<std::shared_ptr<MASConstraint>> mas_remakeConstraints(
    const std::shared_ptr<UIView>& view, const std::function<void(MASConstraintMaker&)>& block) {
    return run(view, block, false, true);
}

// Lets a part relate to a different attribute of another view, such as a top placed at a sibling's
// bottom.
MASViewAttribute mas(const std::shared_ptr<UIView>& view, NSLayoutAttribute attribute) {
    return {view, attribute};
}
