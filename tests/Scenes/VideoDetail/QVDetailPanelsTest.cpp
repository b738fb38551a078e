#include <gtest/gtest.h>

#include "Scenes/VideoDetail/QVAccessFailView.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "Scenes/VideoDetail/QVDetailZongyiBriefView.h"
#include "Scenes/VideoDetail/QVDetailsSynopsisCell.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

class Taps : public QVBottomFunctionViewDelegate {
  public:
    std::vector<std::int64_t> indexes;
    void halfPlayViewFunctionChoose(std::int64_t index) override { indexes.push_back(index); }
};

class DetailPanels : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        window->setHidden(false);
    }
    std::shared_ptr<UIWindow> window;
};

TEST_F(DetailPanels, FunctionBarReportsItsButtonsAndShowsTheFavourite) {
    auto bar = QVBottomFunctionView::create(CGRectMake(0, 300, 375, 44));
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 320, 50));
    auto taps = std::make_shared<Taps>();
    // Without a delegate a tap goes nowhere.
    bar->shareButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    bar->delegate = taps;
    window->addSubview(bar);
    bar->setFrame(CGRectMake(0, 300, 375, 44));
    bar->commentButton->setTitle("1234567", UIControlStateNormal);
    bar->setIsFavor(true);
    window->layoutIfNeeded();
    for (const auto& button :
         {bar->commentButton, bar->downloadButton, bar->collectButton, bar->shareButton}) {
        EXPECT_TRUE(UITouchInjector::tap(button));
    }
    EXPECT_EQ(taps->indexes, (std::vector<std::int64_t>{1, 2, 3, 4}));
    // Tapping the favourite button reports it and leaves the state to the owner.
    EXPECT_TRUE(bar->isFavor());
    EXPECT_EQ(bar->collectButton->currentImage()->name(), "6-2-1 顶部功能区半屏收藏成功icon ");
    EXPECT_EQ(bar->collectButton->backgroundImageForState(UIControlStateHighlighted)->size(),
              CGSizeMake(1, 1));
    EXPECT_EQ(bar->window()->recursiveDescription(), R"(UIWindow (0 0; 375 x 667)
  QVBottomFunctionView (0 300; 375 x 44)
    UIButton (0 0; 86 x 44) tag=1 text="1234567"
      UIImageView (0 2; 40 x 40) text="6-2-1 顶部功能区半屏评论icon"
      UILabel (40 14; 46 x 16) text="1234567"
    UIButton (243 0; 44 x 44) tag=2
      UIImageView (2 2; 40 x 40) text="6-2-1 顶部功能区半屏下载icon"
    UIButton (287 0; 44 x 44) tag=3 selected
      UIImageView (2 2; 40 x 40) text="6-2-1 顶部功能区半屏收藏成功icon "
    UIButton (331 0; 44 x 44) tag=4
      UIImageView (2 2; 40 x 40) text="6-2-1 顶部功能区半屏分享icon"
)");

    bar->setIsFavor(false);
    EXPECT_FALSE(bar->collectButton->isSelected());
    bar->setDownloadBtnDisableDownload();
    EXPECT_EQ(bar->downloadButton->imageForState(UIControlStateNormal)->name(), "6-3 半屏互动操作条下载至灰");
    EXPECT_EQ(bar->downloadButton->imageForState(UIControlStateHighlighted)->name(),
              "6-3 半屏互动操作条下载至灰");
    EXPECT_TRUE(UITouchInjector::tap(bar->downloadButton));
    EXPECT_EQ(taps->indexes.back(), 2);
    bar->setDownloadBtnEnableDownload();
    EXPECT_EQ(bar->downloadButton->imageForState(UIControlStateHighlighted)->name(),
              "6-2-1 顶部功能区半屏下载点击icon");
}

TEST_F(DetailPanels, AccessFailViewPlacesItsPartsAndCallsTheHandlerOnEveryTouchEnd) {
    auto fail = QVAccessFailView::create(CGRectMake(0, 211, 375, 456));
    window->addSubview(fail);
    window->layoutIfNeeded();
    EXPECT_EQ(window->recursiveDescription(), R"(UIWindow (0 0; 375 x 667)
  QVAccessFailView (0 211; 375 x 456)
    UIImageView (151.75 142; 71.5 x 62) text="13-9-4 半屏数据获取异常半屏数据获取异常"
    UILabel (101 227; 173 x 18) text="未获取到内容,请点击刷新"
)");
    UITouchInjector::tapAt(window, {20, 600});
    int calls = 0;
    fail->completeHandler = [&calls] { ++calls; };
    UITouchInjector::tapAt(window, {20, 600});
    UITouchInjector::tap(fail->titleLabel);
    EXPECT_EQ(calls, 2);
    fail->setFrame(CGRectMake(0, 100, 375, 300));
    window->layoutIfNeeded();
    EXPECT_EQ(fail->refreshImageView->frame().origin.y, 142);
    EXPECT_EQ(fail->titleLabel->frame().origin.y, 142 + 62 + 23);
}

TEST_F(DetailPanels, SynopsisColoursRunThroughTheFirstColon) {
    struct Case {
        std::string line;
        size_t dark;
    };
    auto cell = QVDetailsSynopsisCell::create(UITableViewCellStyle::Default, "synopsis");
    for (const auto& c : {Case{"导演：王一", 3}, Case{"主演：李二：客串", 3}, Case{"没有冒号的一行", 0}}) {
        cell->setShowContent(c.line);
        auto text = cell->contentLabel->attributedText();
        ASSERT_EQ(text.string(), c.line);
        for (size_t i = 0; i < text.length(); ++i) {
            auto attributes = text.attributesAtIndex(i);
            EXPECT_EQ(attributes.foregroundColor->hexString(), i < c.dark ? "#444444" : "#666666")
                << c.line << i;
            EXPECT_EQ(attributes.lineSpacing, 3.0);
        }
    }
    cell->setFrame(CGRectMake(0, 0, 200, 200));
    cell->setShowContent("简介：" + std::string(40, 'x') + " " + std::string(40, 'y'));
    window->addSubview(cell);
    window->layoutIfNeeded();
    EXPECT_GT(cell->contentLabel->visibleLines().size(), 1u);
    EXPECT_EQ(window->recursiveDescription(), R"(UIWindow (0 0; 375 x 667)
  QVDetailsSynopsisCell (0 0; 200 x 200)
    UIView (0 0; 200 x 200)
      UILabel (10 0; 180 x 192) text="简介：xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"
)");
}

TEST_F(DetailPanels, BriefRowsCarryThePlayingLookAndTheListMovesIt) {
    auto brief = QVDetailZongyiBriefView::create(CGRectMake(0, 0, 375, 300));
    window->addSubview(brief);
    // Rows made during a pass are laid out inside in the next.
    window->layoutIfNeeded();
    window->layoutIfNeeded();
    EXPECT_EQ(brief->tableView->numberOfRowsInSection(0), 2);
    EXPECT_FALSE(brief->tableView->isScrollEnabled());
    EXPECT_EQ(window->recursiveDescription(), R"(UIWindow (0 0; 375 x 667)
  QVDetailZongyiBriefView (0 0; 375 x 300)
    UITableView (0 0; 375 x 300) offset=(0 0) content=(375 x 90)
      QVDetailZongyiBriefCell (0 45; 375 x 45)
        UIView (0 0; 375 x 45)
          UIImageView (10 16; 10 x 13) hidden text="14-4 半屏播放页综艺选集半屏综艺当前播放"
          UILabel (10 0; 355 x 44) text="20150320期 国民女神终嫁何人"
          UIView (0 44; 375 x 1)
      QVDetailZongyiBriefCell (0 0; 375 x 45)
        UIView (0 0; 375 x 45)
          UIImageView (10 16; 10 x 13) text="14-4 半屏播放页综艺选集半屏综艺当前播放"
          UILabel (25 0; 340 x 44) text="20150320期 国民女神终嫁何人"
          UIView (0 44; 375 x 1)
)");
    brief->didSelectRowAtIndexPath(*brief->tableView, {0, 1});
    window->layoutIfNeeded();
    window->layoutIfNeeded();
    EXPECT_EQ(window->recursiveDescription(), R"(UIWindow (0 0; 375 x 667)
  QVDetailZongyiBriefView (0 0; 375 x 300)
    UITableView (0 0; 375 x 300) offset=(0 0) content=(375 x 90)
      QVDetailZongyiBriefCell (0 45; 375 x 45)
        UIView (0 0; 375 x 45)
          UIImageView (10 16; 10 x 13) text="14-4 半屏播放页综艺选集半屏综艺当前播放"
          UILabel (25 0; 340 x 44) text="20150320期 国民女神终嫁何人"
          UIView (0 44; 375 x 1)
      QVDetailZongyiBriefCell (0 0; 375 x 45)
        UIView (0 0; 375 x 45)
          UIImageView (10 16; 10 x 13) hidden text="14-4 半屏播放页综艺选集半屏综艺当前播放"
          UILabel (10 0; 355 x 44) text="20150320期 国民女神终嫁何人"
          UIView (0 44; 375 x 1)
)");
}

}  // namespace
