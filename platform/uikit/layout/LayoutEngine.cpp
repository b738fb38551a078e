#include "platform/uikit/layout/LayoutEngine.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/layout/LayoutSystem.h"

namespace {

void collect(UIView& view, std::vector<UIView*>& out) {
    out.push_back(&view);
    for (const auto& subview : view.subviews()) {
        collect(*subview, out);
    }
}

// Stops at the first view that needs the solver rather than listing the whole tree first.
bool hasConstraints(const UIView& view, const UIView& root) {
    if (!view.constraints().empty() || (&view != &root && !view.translatesAutoresizingMaskIntoConstraints)) {
        return true;
    }
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [&](const auto& subview) { return hasConstraints(*subview, root); });
}

}  // namespace

// Only the marked branches: a view asking for layout again while its own layoutSubviews runs marks its
// branch anew and is laid out by the pass that asks posts.
void LayoutEngine::cascade(UIView& view) {
    view.subtreeNeedsLayout_ = false;
    if (view.needsLayout()) {
        view.layoutSubviewsNow();
    }
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(view.subviews())) {
        if (subview->subtreeNeedsLayout_) {
            cascade(*subview);
        }
    }
}

void LayoutEngine::markBranch(UIView& view) {
    std::shared_ptr<UIView> holder;
    for (UIView* at = &view; at && !at->subtreeNeedsLayout_;) {
        at->subtreeNeedsLayout_ = true;
        holder = at->superview();
        at = holder.get();
    }
}

void LayoutEngine::layoutIfNeeded(UIView& root) {
    root.layoutScheduled_ = false;
    if (!root.subtreeNeedsLayout_) {
        return;
    }
    // A kept system that has seen the tree as it is still needs the solver: it was made because the
    // tree did, and nothing that could change that changed since.
    const bool kept = root.layoutSystem_ && root.layoutSystem_->knowsStructureOf(root);
    if (kept || hasConstraints(root, root)) {
        if (!root.layoutSystem_) {
            root.layoutSystem_ = std::make_shared<LayoutSystem>();
        }
        // Hold the system: setting frames runs views' code, which may lay out this tree again.
        std::shared_ptr<LayoutSystem> system = root.layoutSystem_;
        bool solved = false;
        try {
            system->update(root, root.frame().size, UILayoutPriorityRequired, UILayoutPriorityRequired);
            solved = true;
        } catch (const std::exception& error) {
            // The frames of the last good pass stay; the next pass starts from a fresh solver.
            std::fprintf(stderr, "layout: %s in %s; frames are kept\n", error.what(),
                         root.className().c_str());
            if (root.layoutSystem_ == system) {
                root.layoutSystem_.reset();
            }
        }
        if (solved) {
            system->apply();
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
    LayoutSystem system;
    try {
        system.update(view, target, horizontal, vertical);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "layout: %s in %s; its size is kept\n", error.what(), view.className().c_str());
        return view.frame().size;
    }
    return system.rootSize();
}

void LayoutEngine::autoresizeSubviews(UIView& view, const CGSize& oldSize) {
    CGSize newSize = view.bounds().size;
    for (const auto& subview : view.subviews()) {
        if (subview->autoresizingMask == UIViewAutoresizingNone ||
            !subview->translatesAutoresizingMaskIntoConstraints) {
            continue;
        }
        subview->setFrame(LayoutSystem::autoresizedFrame(*subview, oldSize, newSize));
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
