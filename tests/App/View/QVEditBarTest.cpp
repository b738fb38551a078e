// The edit bar of the history and the message lists: its fixed layout for both bar heights, the select-all
// toggle that drives the delete button, and taps on a disabled delete button, delivered by real touches.
#include "App/View/QVEditBar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"

namespace {

class EditBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().setManualClock(true);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
        window->makeKeyAndVisible();
    }
    void TearDown() override { RunLoop::main().reset(); }

    std::shared_ptr<QVEditBar> barOnScreen(double height) {
        auto bar = QVEditBar::create(CGRectMake(0, 0, 320, height));
        window->addSubview(bar);
        window->layoutIfNeeded();
        return bar;
    }

    std::shared_ptr<UIWindow> window;
};

TEST_F(EditBarTest, ButtonsSitAtTheRightEndForEitherListsHeight) {
    NSTextAttributes measure;
    measure.font = UIFont::systemFontOfSize(15);
    const double w = std::ceil(static_cast<float>(sizeWithAttributes("全部开始", measure).width)) + 20;
    struct Case {
        double height;
        double separatorY;
    };
    // The message list's bar is 45 high, the history's 44.
    for (const Case& c : {Case{45, 15}, Case{44, 14.5}}) {
        SCOPED_TRACE(c.height);
        auto bar = QVEditBar::create(CGRectMake(0, 0, 320, c.height));
        EXPECT_EQ(bar->selectAllButton->frame(), CGRectMake(320 - 2 * w - 1, 0, w, c.height));
        EXPECT_EQ(bar->deleteButton->frame(), CGRectMake(320 - w, 0, w, c.height));
        EXPECT_EQ(bar->seperatorView->frame(), CGRectMake(320 - w - 1, c.separatorY, 1, 15));
        EXPECT_EQ(bar->backgroundColor()->hexString(), "#F3F3F3");
        EXPECT_EQ(bar->selectAllButton->titleForState(UIControlStateSelected), "取消全选");
        EXPECT_EQ(bar->deleteButton->titleColorForState(UIControlStateDisabled)->hexString(), "#CCCCCC");
        EXPECT_TRUE(bar->deleteButton->isEnabled()) << "enabled until the owner says otherwise";
    }
}

TEST_F(EditBarTest, SelectAllTogglesDeleteAndCallsTheOwnerEachTime) {
    auto bar = barOnScreen(45);
    int selectAlls = 0;
    int deletes = 0;
    bar->selectAllHandler = [&] { ++selectAlls; };
    bar->deleteHandler = [&] { ++deletes; };
    bar->setCanDelete(false);

    ASSERT_TRUE(UITouchInjector::tap(bar->deleteButton));
    EXPECT_EQ(deletes, 0) << "a disabled delete button sends no taps";

    ASSERT_TRUE(UITouchInjector::tap(bar->selectAllButton));
    EXPECT_TRUE(bar->selectAllButton->isSelected());
    EXPECT_TRUE(bar->canDelete());
    EXPECT_TRUE(bar->deleteButton->isEnabled());
    EXPECT_EQ(selectAlls, 1);
    ASSERT_TRUE(UITouchInjector::tap(bar->deleteButton));
    EXPECT_EQ(deletes, 1);

    ASSERT_TRUE(UITouchInjector::tap(bar->selectAllButton));
    EXPECT_FALSE(bar->selectAllButton->isSelected());
    EXPECT_FALSE(bar->deleteButton->isEnabled());
    EXPECT_FALSE(bar->allSelected()) << "the taps leave the owner's flag alone";
    EXPECT_EQ(selectAlls, 2);

    bar->setAllSelected(true);
    EXPECT_TRUE(bar->selectAllButton->isSelected());
    bar->setCanDelete(true);
    EXPECT_TRUE(bar->deleteButton->isEnabled());
    EXPECT_EQ(selectAlls, 2) << "the owner's setters call no handler";
    EXPECT_EQ(deletes, 1);
}

TEST_F(EditBarTest, TapsWithoutHandlersOnlyFlipTheBar) {
    auto bar = barOnScreen(44);
    ASSERT_TRUE(UITouchInjector::tap(bar->selectAllButton));
    EXPECT_TRUE(bar->canDelete());
    ASSERT_TRUE(UITouchInjector::tap(bar->deleteButton));
    EXPECT_TRUE(bar->selectAllButton->isSelected());
}

}  // namespace
