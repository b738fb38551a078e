/*
 * Shows the resolution sheet in a window, taps it at computed points and checks its layout and
 * what gets chosen. ChooserController feeds the table its rows and decides what a tap does; the
 * fixture's show joins controller and sheet, runs the opening animation and installs a handler
 * that notes choices. The fixture owns the controller, which refers back to the sheet only weakly.
 * That link must be set before a tap, or closing finds no sheet to remove.
 */
#include "Scenes/Player/Views/QVChooseResolutionView.h"

#include <gtest/gtest.h>

#include "Scenes/Player/Views/QVResolutionTitle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The chooser controller as the download screens have it: rows highest first, 44 pt each, the level in
// use in red; a row closes the sheet and then reports its level; close and background only close.
class ChooserController : public QVChooseResolutionDelegate {
  public:
    // Sorting comes first because a row's index is later used to look up its level: Low, High,
    // Real become Real, High, Low, so index 1 is High.
    explicit ChooserController(std::vector<QVResolution> levels) {
        std::sort(levels.begin(), levels.end(), [](auto a, auto b) { return a > b; });
        for (auto level : levels) {
            rows.emplace_back(level);
            rows.back().title = QVResolutionTitle(level);
        }
    }
    std::vector<QVChooseResolutionViewModel> rows;
    // Weak, so the controller does not keep a closed sheet alive; each use locks it and copes with
    // it being gone.
    std::weak_ptr<QVChooseResolutionView> view;
    std::function<void(QVResolution)> selectCellBlock;

    // With no current level the comparison is false for every row and none is marked; the same
    // happens when the level is not among the rows. The table shows a change only after a reload,
    // since cells read the flag when they are built.
    void setCurrentResolution(std::optional<QVResolution> current) {
        for (auto& row : rows) {
            row.isSelected = current == row.resolution;
        }
    }
    long numberOfRowsInSection(UITableView&, long) override { return static_cast<long>(rows.size()); }
    std::optional<double> heightForRowAtIndexPath(UITableView&, const NSIndexPath&) override { return 44; }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override {
        auto cell = std::static_pointer_cast<QVChooseResolutionCell>(
            table.dequeueReusableCellWithIdentifier("ChooseResolutionViewCellId"));
        // The interface is set up only for a new cell; a dequeued one already has its label.
        if (!cell) {
            cell = std::make_shared<QVChooseResolutionCell>("ChooseResolutionViewCellId");
            cell->setupUI();
        }
        const auto& row = rows[static_cast<size_t>(indexPath.row())];
        cell->titleLabel->setText(row.title);
        if (row.isSelected) {
            cell->titleLabel->setTextColor(UIColor::colorWithHexString("C5242B"));
        }
        return cell;
    }
    // The order matters: the sheet leaves its superview before the handler runs, so the handler
    // finds it already closed. The handler is optional, and without one a row just closes the
    // sheet.
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) override {
        close();
        if (selectCellBlock) {
            selectCellBlock(rows[static_cast<size_t>(indexPath.row())].resolution);
        }
    }
    // Refuses touches that land inside the table, so a tap on a row or the header does not also
    // count as a background tap. If the sheet is gone or the touch has no view, the touch is let
    // through.
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch& touch) override {
        auto sheet = view.lock();
        auto touched = touch.view();
        return !(sheet && touched && touched->isDescendantOfView(sheet->tableView.get()));
    }
    void onBgViewTap() override { closeAction(); }
    void closeAction() override { close(); }

  private:
    void close() {
        if (auto sheet = view.lock()) {
            sheet->removeFromSuperview();
        }
    }
};

class ChooseResolution : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        window->setHidden(false);
    }
    void TearDown() override { RunLoop::main().reset(); }

    // Shows the sheet as the hosts do; the handler records the chosen levels.
    QVChooseResolutionViewPtr show(std::vector<QVResolution> levels, std::optional<QVResolution> current) {
        // The rows must exist before the sheet is made, because the content height read below
        // already depends on them. A second call replaces the controller of the sheet shown
        // earlier.
        controller = std::make_shared<ChooserController>(std::move(levels));
        auto sheet = QVChooseResolutionView::initWithDelegate(controller);
        controller->view = sheet;
        double rise = sheet->tableView->contentSize().height;
        UIView::animateWithDuration(0.3, [&] { sheet->resizeView(rise); });
        window->addSubview(sheet);
        // The selection is set after the sheet is built, so the reload is needed to turn the
        // current row red.
        controller->setCurrentResolution(current);
        sheet->tableView->reloadData();
        controller->selectCellBlock =
            [this, weak = std::weak_ptr<QVChooseResolutionView>(sheet)](QVResolution level) {
                // The handler holds the sheet weakly and notes whether it still had a superview,
                // which is how the tests see that closing came first.
                auto sheet = weak.lock();
                chosen.push_back({level, sheet && sheet->superview() != nullptr});
            };
        // Moves the clock by exactly the animation's length and then forces layout, so frames read
        // afterwards are the final ones.
        RunLoop::main().advance(0.3);
        window->layoutIfNeeded();
        return sheet;
    }
    // Joins text and colour as "title|#hex", so one comparison checks order, wording and highlight
    // together.
    std::vector<std::string> titles(const QVChooseResolutionViewPtr& sheet) {
        std::vector<std::string> shown;
        for (long row = 0; row < sheet->tableView->numberOfRowsInSection(0); ++row) {
            auto cell = std::static_pointer_cast<QVChooseResolutionCell>(
                sheet->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
            shown.push_back(cell->titleLabel->text() + "|" + cell->titleLabel->textColor()->hexString());
        }
        return shown;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<ChooserController> controller;
    // Chosen level, and whether the sheet was still shown when the handler heard of it.
    std::vector<std::pair<QVResolution, bool>> chosen;
};

}  // namespace

TEST_F(ChooseResolution, TableIsHeaderPlusOneRowPerLevelAtTheBottomEdge) {
    using R = QVResolution;
    struct Case {
        std::vector<R> levels;
        std::optional<R> current;
        double height;
        std::vector<std::string> rows;
    };
    // The heights are a 40 pt header plus 44 pt a row: 40 + 5 * 44 = 260, 40 + 44 = 84, 40 + 2 *
    // 44 = 128. In the last case the current level is not offered, so no row is red.
    const Case cases[] = {
        {{R::Low, R::Normal, R::High, R::Super, R::Real},
         R::High,
         260,
         {"原画|#444444", "超清|#444444", "高清|#C5242B", "标清|#444444", "流畅|#444444"}},
        {{R::Normal}, std::nullopt, 84, {"标清|#444444"}},
        {{R::Normal, R::Low}, R::Real, 128, {"标清|#444444", "流畅|#444444"}},
    };
    for (const auto& c : cases) {
        auto sheet = show(c.levels, c.current);
        EXPECT_EQ(sheet->frame(), CGRectMake(0, 0, 375, 667));
        EXPECT_EQ(sheet->tableView->frame(), CGRectMake(0, 667 - c.height, 375, c.height));
        EXPECT_EQ(titles(sheet), c.rows);
        // 330 + 45 = 375, so the button ends flush with the right edge.
        EXPECT_EQ(sheet->headerView->closeBtn->frame(), CGRectMake(330, 0, 45, 45));
        sheet->removeFromSuperview();
    }
}

TEST_F(ChooseResolution, RowChoosesOnceAfterClosingAndOtherTapsOnlyClose) {
    using R = QVResolution;
    auto sheet = show({R::Low, R::High, R::Real}, R::High);
    // The header outside the close button does nothing.
    UITouchInjector::tapAt(window, CGPointMake(100, 667 - 172 + 20));
    RunLoop::main().advance(0.5);
    EXPECT_NE(sheet->superview(), nullptr);
    // The second row ("高清").
    UITouchInjector::tapAt(window, CGPointMake(187, 667 - 132 + 44 + 22));
    RunLoop::main().advance(0.5);
    EXPECT_EQ(sheet->superview(), nullptr);
    EXPECT_EQ(chosen, (std::vector<std::pair<R, bool>>{{R::High, false}}));

    auto closed = show({R::Low, R::High, R::Real}, std::nullopt);
    // Same height as the header tap, but x = 352 lies within the button's 330 to 375. The sheet is
    // expected to be gone at once, with no clock step.
    UITouchInjector::tapAt(window, CGPointMake(352, 667 - 172 + 20));
    EXPECT_EQ(closed->superview(), nullptr);
    auto dimmed = show({R::Low}, std::nullopt);
    // With one row the table starts at 583, so y = 200 is on the background above it.
    UITouchInjector::tapAt(window, CGPointMake(187, 200));
    RunLoop::main().advance(0.5);
    EXPECT_EQ(dimmed->superview(), nullptr);
    // Still the single choice from the first sheet: neither the button nor the background reported
    // a level.
    EXPECT_EQ(chosen.size(), 1u);
}
