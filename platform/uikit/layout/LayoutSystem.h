#pragma once
// The constraints of one view tree kept in one solver from pass to pass: each pass compares what the tree
// states now (constraints, frames of views that keep them, intrinsic sizes, the root's size) with what the
// solver holds, and adds, removes or replaces only what changed.

#include <memory>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSLayoutConstraint.h"

class UIView;

class LayoutSystem {
  public:
    LayoutSystem();
    ~LayoutSystem();
    LayoutSystem(const LayoutSystem&) = delete;
    LayoutSystem& operator=(const LayoutSystem&) = delete;

    // Brings the solver in line with the tree under `root`, whose size is held at `size` with the given
    // priorities, and solves. A solver failure throws; the system should then be dropped.
    void update(UIView& root, const CGSize& size, UILayoutPriority horizontal, UILayoutPriority vertical);
    // Writes the solved frames of the views that take them from constraints, and the content sizes that
    // constraints bind.
    void apply();
    CGSize rootSize() const;
    // True when the last update was of `root` and completed, and no view, subview or constraint that
    // decides which views take part changed since: the next update takes in the same views unwalked.
    bool knowsStructureOf(const UIView& root) const;

    // Where an autoresizing view goes when its parent's size changes.
    static CGRect autoresizedFrame(const UIView& view, const CGSize& oldParentSize,
                                   const CGSize& newParentSize);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
