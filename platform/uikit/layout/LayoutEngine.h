#pragma once
// The layout pass: keeps the active constraints of a view tree, the frames of views that keep their
// frames (with autoresizing) and intrinsic sizes in one linear system per tree root, updates it with what
// changed since the last pass, solves it and writes frames. A solver failure is logged and leaves frames
// as they were.

#include <atomic>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSLayoutConstraint.h"

class UIView;

class LayoutEngine {
  public:
    // Lays out the tree under `root` when a view in it asked for layout, then runs layoutSubviews top-down
    // in the branches that asked; a tree where nothing asked costs nothing.
    static void layoutIfNeeded(UIView& root);
    // Queues one layout pass of the view's tree on the main run loop.
    static void scheduleLayout(UIView& view);
    // Marks the branch from `view` up to its root as one the next pass walks.
    static void markBranch(UIView& view);
    // The size `view` takes under its own subtree's constraints, each axis held at `target` with a priority.
    static CGSize fittingSize(UIView& view, const CGSize& target, UILayoutPriority horizontal,
                              UILayoutPriority vertical);
    // Applies the autoresizing masks of the view's subviews after its size changed from `oldSize`.
    static void autoresizeSubviews(UIView& view, const CGSize& oldSize);
    // Deactivates constraints that tie `subtree` to views of the tree under `oldRoot` it was removed from.
    static void dropConstraintsCrossing(UIView& subtree, UIView& oldRoot);
    // Told of every change that can alter which views a layout takes in and in what order (subviews,
    // constraints held, the frame-keeping flag, a view gone); a kept system that saw the same count at
    // its last pass takes in the same views again without walking the tree.
    static void structureChanged() { structureVersion_.fetch_add(1, std::memory_order_relaxed); }
    static unsigned long long structureVersion() { return structureVersion_.load(std::memory_order_relaxed); }

  private:
    static void cascade(UIView& view);
    static inline std::atomic<unsigned long long> structureVersion_{0};
};
