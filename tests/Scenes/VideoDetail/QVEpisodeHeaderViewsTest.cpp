#include <gtest/gtest.h>

#include "Scenes/VideoDetail/QVDetailsEpisoSectionHeaderView.h"
#include "Scenes/VideoDetail/QVDetailsEpisodeHeaderView.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/draw/ViewDrawing.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(EpisodeHeaderViews, TitleBarKeepsItsCountLookUntilGivenTheCloseLook) {
    detail_test::useDetailBundle();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    window->setHidden(false);
    auto bar = QVDetailsEpisodeHeaderView::create("detailsEpisodeView");
    bar->setFrame(CGRectMake(0, 0, 375, 54));
    window->addSubview(bar);
    window->layoutIfNeeded();
    EXPECT_EQ(bar->episodeLabel->text(), "剧集");
    EXPECT_EQ(bar->episodeButton->titleForState(UIControlStateNormal), "104 集全");
    EXPECT_EQ(bar->episodeButton->backgroundImageForState(UIControlStateNormal)->name(),
              "14-3 半屏播放剧集选集更多箭头");
    EXPECT_EQ(bar->containerView->frame().origin.y, 10);

    bar->setTopOffset(0);
    EXPECT_EQ(bar->episodeButton->titleForState(UIControlStateNormal), "");
    EXPECT_EQ(bar->episodeButton->backgroundImageForState(UIControlStateHighlighted)->name(),
              "14-3 半屏播放剧集选集关闭");
    // The offset takes effect with the next layout of the constraints only.
    window->layoutIfNeeded();
    EXPECT_EQ(bar->containerView->frame().origin.y, 10);
    bar->commonInterfaceLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(window->recursiveDescription(), R"(UIWindow (0 0; 375 x 667)
  QVDetailsEpisodeHeaderView (0 0; 375 x 54)
    UIView (0 0; 375 x 54)
      UIView (0 0; 375 x 54)
      UIButton (0 4.75; 375 x 44.5)
        UILabel (353 22.25; 0 x 0)
      UILabel (10 18.5; 28 x 17) text="剧集"
      UIView (0 53.5; 375 x 0.5)
)");
}

// The arrow of the count look and the close mark stand on the line of the "剧集" label, with the pictures
// the app ships: the button is taller than its picture, whose one stretched row lies near its top.
TEST(EpisodeHeaderViews, TheButtonsMarkStandsOnTheLabelsLine) {
    Bundle::setMainBundle(
        std::make_shared<Bundle>((testing_support::sourceDir() / "App" / "Resources").string()));
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    window->setHidden(false);
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close look" : "count look");
        auto bar = QVDetailsEpisodeHeaderView::create("detailsEpisodeView");
        bar->setFrame(CGRectMake(0, 0, 375, 54));
        window->addSubview(bar);
        if (close) {
            bar->setTopOffset(0);
            bar->commonInterfaceLayout();
        }
        window->layoutIfNeeded();
        auto picture = drawViewHierarchy(*bar, 1).image;
        // The mark's grey in the band right of the count text (which ends 22 points inside the edge).
        double sum = 0;
        int count = 0;
        for (int y = 0; y < picture->pixelHeight(); ++y) {
            for (int x = 356; x < picture->pixelWidth(); ++x) {
                RGBA pixel = picture->pixelAt(x, y);
                if (pixel.r < 200 && pixel.r == pixel.g && pixel.g == pixel.b) {
                    sum += y + 0.5;
                    ++count;
                }
            }
        }
        ASSERT_GT(count, 0) << "no mark drawn";
        CGRect label = bar->episodeLabel->convertRectToView(bar->episodeLabel->bounds(), bar.get());
        EXPECT_NEAR(sum / count, CGRectGetMidY(label), 2);
        bar->removeFromSuperview();
    }
    detail_test::useDetailBundle();
}

TEST(EpisodeHeaderViews, TablesMakeTheTitleBarThroughItsFactory) {
    detail_test::useDetailBundle();
    UITableView table(CGRectMake(0, 0, 375, 400));
    table.registerClassForHeaderFooterView("detailsEpisodeView", QVDetailsEpisodeHeaderView::create);
    auto bar = std::dynamic_pointer_cast<QVDetailsEpisodeHeaderView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier("detailsEpisodeView"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->reuseIdentifier(), "detailsEpisodeView");
    EXPECT_EQ(bar->episodeLabel->superview(), bar->contentView());
    EXPECT_EQ(bar->episodeButton->titleForState(UIControlStateNormal), "104 集全");
}

TEST(EpisodeHeaderViews, SectionHeaderFlipsOnEveryTapAndReportsTheNewState) {
    detail_test::useDetailBundle();
    auto header = QVDetailsEpisoSectionHeaderView::create("episoHeaderSectionIdentifier");
    EXPECT_TRUE(header->isFolded());
    // Without a handler a tap only flips the state and the icon.
    header->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(header->isFolded());
    std::vector<bool> reported;
    header->actionHandler = [&reported](QVDetailsEpisoSectionHeaderView& tapped) {
        reported.push_back(tapped.isFolded());
    };
    header->setIsFolded(true);
    header->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(header->foldUnfoldImageView->image()->name(), "12-1 半屏播放页_剧集下载收起icon");
    header->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(header->foldUnfoldImageView->image()->name(), "12-1 半屏播放页_剧集下载展开icon");
    EXPECT_EQ(reported, (std::vector<bool>{false, true}));

    header->setTitle("1-60");
    EXPECT_EQ(header->titleLabel->text(), "1-60");
    header->setTitle(std::nullopt);
    EXPECT_EQ(header->titleLabel->text(), "");
    EXPECT_FALSE(header->title());
}

}  // namespace
