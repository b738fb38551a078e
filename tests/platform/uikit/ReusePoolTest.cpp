/*
 * Checks how a pool of reusable views makes, takes back and hands out views by identifier. An
 * enqueued view leaves its superview and waits under its identifier; dequeue gives it back reset,
 * or calls the registered factory when none is waiting. An identifier that is not registered gives
 * null.
 */
#include "platform/uikit/ReusePool.h"

#include <gtest/gtest.h>

#include "platform/uikit/UITableViewCell.h"

namespace {

// Counts the resets; the base class's own reset still runs first.
class ResettingCell : public UITableViewCell {
  public:
    using UITableViewCell::UITableViewCell;
    void prepareForReuse() override {
        UITableViewCell::prepareForReuse();
        ++resets;
    }
    int resets = 0;
};

}  // namespace

TEST(ReusePool, HandsBackKeptViewsResetBeforeMakingNewOnes) {
    ReusePool<ResettingCell> pool;
    int made = 0;
    pool.registerFactory("row", [&](const std::string& identifier) {
        ++made;
        return std::make_shared<ResettingCell>(UITableViewCellStyle::Default, identifier);
    });
    EXPECT_EQ(pool.dequeue("unknown"), nullptr);

    auto first = pool.dequeue("row");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->reuseIdentifier(), "row");
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first->resets, 0);

    auto parent = std::make_shared<UIView>();
    parent->addSubview(first);
    // The selection gives the reset something to clear.
    first->setSelected(true, false);
    pool.enqueue(first);
    EXPECT_EQ(first->superview(), nullptr);

    auto again = pool.dequeue("row");
    EXPECT_EQ(again, first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(again->resets, 1);
    EXPECT_FALSE(again->isSelected());
    // The pool is empty again: the next one is new.
    EXPECT_NE(pool.dequeue("row"), first);
    EXPECT_EQ(made, 2);
}

TEST(ReusePool, ViewsWithoutAnIdentifierAreOnlyTakenOffScreen) {
    ReusePool<ResettingCell> pool;
    auto parent = std::make_shared<UIView>();
    auto unnamed = std::make_shared<ResettingCell>();
    parent->addSubview(unnamed);
    // This cell has no identifier to be kept under, and a null view is ignored.
    pool.enqueue(unnamed);
    pool.enqueue(nullptr);
    EXPECT_EQ(unnamed->superview(), nullptr);
    EXPECT_EQ(pool.dequeue(""), nullptr);
}
