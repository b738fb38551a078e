/*
 * Checks which callbacks applySelectionTap makes for one tap, in what order, and what selection
 * they leave behind. The selection set belongs to the test: the deselect and select callbacks
 * change it and write a step such as "deselect 0.1", so a wrong order fails even when the final
 * set is right. The middle callback answers whether the tapped item may be selected.
 */
#include "platform/uikit/SelectionRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TapCase {
    const char* name;
    std::set<NSIndexPath> selectedBefore;
    bool allowsMultiple;
    bool shouldSelect;
    NSIndexPath tapped;
    std::vector<std::string> steps;
    std::set<NSIndexPath> selectedAfter;
};

}  // namespace

TEST(SelectionRules, TapsFollowSingleAndMultipleSelection) {
    // The refused single tap expects no steps, so permission has to be asked before 0.1 is
    // deselected. With multiple selection, a tap on a selected item deselects it even though
    // shouldSelect is false.
    const std::vector<TapCase> cases = {
        {"single: a tap replaces the selection",
         {{0, 1}, {0, 2}},
         false,
         true,
         {0, 3},
         {"deselect 0.1", "deselect 0.2", "select 0.3"},
         {{0, 3}}},
        {"single: tapping the selected item keeps it",
         {{0, 1}},
         false,
         true,
         {0, 1},
         {"select 0.1"},
         {{0, 1}}},
        {"multiple: a tap adds", {{0, 1}}, true, true, {1, 0}, {"select 1.0"}, {{0, 1}, {1, 0}}},
        {"multiple: a second tap removes", {{0, 1}, {1, 0}}, true, true, {0, 1}, {"deselect 0.1"}, {{1, 0}}},
        {"refused: nothing changes", {{0, 1}}, false, false, {0, 2}, {}, {{0, 1}}},
        {"refused still lets multiple deselect", {{0, 1}}, true, false, {0, 1}, {"deselect 0.1"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<NSIndexPath> selected = c.selectedBefore;
        std::vector<std::string> steps;
        auto name = [](const NSIndexPath& path) {
            return std::to_string(path.section()) + "." + std::to_string(path.item());
        };
        applySelectionTap(
            c.tapped, c.allowsMultiple, selected,
            [&](const NSIndexPath& path) {
                selected.erase(path);
                steps.push_back("deselect " + name(path));
            },
            [&](const NSIndexPath&) { return c.shouldSelect; },
            [&](const NSIndexPath& path) {
                selected.insert(path);
                steps.push_back("select " + name(path));
            });
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(selected, c.selectedAfter);
    }
}
