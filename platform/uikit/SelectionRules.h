#pragma once
// How the selection of a list or grid changes: unless several items may be selected, selecting one
// deselects the others; with multiple selection a tap on a selected item deselects it instead.

#include <set>

#include "platform/uikit/NSIndexPath.h"

// Deselects, through `deselect`, every selected path but `path` when only one may be selected.
template <class Deselect>
void deselectOthers(const NSIndexPath& path, bool allowsMultiple, const std::set<NSIndexPath>& selected,
                    Deselect deselect) {
    if (allowsMultiple) {
        return;
    }
    // A copy: deselecting changes the set.
    for (const auto& other : std::set<NSIndexPath>(selected)) {
        if (other != path) {
            deselect(other);
        }
    }
}

// What a completed tap on `item` does. The callbacks change the view and tell its delegate; `shouldSelect`
// may turn a new selection down.
template <class Deselect, class ShouldSelect, class Select>
void applySelectionTap(const NSIndexPath& item, bool allowsMultiple, const std::set<NSIndexPath>& selected,
                       Deselect deselect, ShouldSelect shouldSelect, Select select) {
    if (allowsMultiple && selected.count(item)) {
        deselect(item);
        return;
    }
    if (!shouldSelect(item)) {
        return;
    }
    deselectOthers(item, allowsMultiple, selected, deselect);
    select(item);
}
