#include "Scenes/VideoDetail/QVPreviewController.h"

#include <gtest/gtest.h>

#include "Scenes/VideoDetail/QVDetailsRequest.h"
#include "devserver/DevServer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

struct CardCase {
    const char* name;
    const char* gaid;
    std::int64_t cid;
    const char* episoLatest;
    const char* dump;
};

class PreviewCard : public ::testing::TestWithParam<CardCase> {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearRequests();
    }
};

// Opens the card on an item as the feed does and waits until its indicator is gone.
std::shared_ptr<QVPreviewController> openCard(const std::string& gaid, std::int64_t cid,
                                              const std::string& latest, std::shared_ptr<UIWindow>& window) {
    auto card = std::make_shared<QVPreviewController>();
    card->parameterData = std::make_shared<QVDetailsParameterData>();
    card->parameterData->gaid = gaid;
    card->parameterData->cid = cid;
    card->parameterData->title = "卡片标题";
    card->parameterData->episoLatest = latest;
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    window->setHidden(false);
    auto view = card->view();
    EXPECT_NE(card->indicatorView, nullptr);
    EXPECT_TRUE(card->indicatorView && card->indicatorView->isAnimating());
    view->setFrame(CGRectMake(0, 0, card->preferredContentSize.width, card->preferredContentSize.height));
    window->addSubview(view);
    EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return card->indicatorView == nullptr; }));
    window->layoutIfNeeded();
    return card;
}

TEST_P(PreviewCard, CollapsesTheRowsItsCategoryDoesNotUse) {
    const auto& c = GetParam();
    std::shared_ptr<UIWindow> window;
    auto card = openCard(c.gaid, c.cid, c.episoLatest, window);
    EXPECT_EQ(card->view()->recursiveDescription(), c.dump);

    auto logged = detail_test::server().requestsFor("/tovik/detail");
    ASSERT_EQ(logged.size(), 1u);
    auto query = detail_test::decodeQuery(logged.front().query);
    EXPECT_EQ(query["id"], c.gaid);
    EXPECT_EQ(query["cid"], std::to_string(c.cid));
    EXPECT_EQ(query["index"], "0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewCard,
    ::testing::Values(CardCase{"series", "a130", 1, "", R"(UIView (0 0; 315 x 360.18)
  UILabel (15 15; 285 x 21) tag=100 text="卡片标题"
  UILabel (15 46; 285 x 15) tag=101 text="评分：8.6"
  UILabel (15 67; 285 x 15) tag=103 text="导演：王一"
  UILabel (15 88; 285 x 15) tag=102 text="主演：李二 / 张三"
  UILabel (15 109; 285 x 15) tag=104 text="上映时间：2015-03-20"
  UILabel (15 130; 285 x 0) tag=105 text="播放次数：1024"
  UILabel (15 130; 285 x 16) tag=106 text="一段简介。"
)"},
                      CardCase{"film", "film2", 2, "", R"(UIView (0 0; 315 x 360.18)
  UILabel (15 15; 285 x 21) tag=100 text="卡片标题"
  UILabel (15 46; 285 x 15) tag=101 text="评分：8.0"
  UILabel (15 67; 285 x 15) tag=103 text="导演：甲"
  UILabel (15 88; 285 x 0) tag=102
  UILabel (15 88; 285 x 0) tag=104
  UILabel (15 88; 285 x 0) tag=105 text="播放次数：88"
  UILabel (15 88; 285 x 16) tag=106 text="一部电影。"
)"},
                      CardCase{"documentary", "doc3", 3, "", R"(UIView (0 0; 315 x 360.18)
  UILabel (15 15; 285 x 21) tag=100 text="卡片标题"
  UILabel (15 46; 285 x 15) tag=101 text="评分：0.0"
  UILabel (15 67; 285 x 0) tag=103
  UILabel (15 67; 285 x 0) tag=102
  UILabel (15 67; 285 x 15) tag=104 text="上映时间：2016-01-01"
  UILabel (15 88; 285 x 0) tag=105 text="播放次数：88"
  UILabel (15 88; 285 x 0) tag=106
)"},
                      CardCase{"variety", "z25", 4, "20150320", R"(UIView (0 0; 315 x 360.18)
  UILabel (15 15; 285 x 21) tag=100 text="卡片标题"
  UILabel (15 46; 285 x 15) tag=101 text="评分：8.6"
  UILabel (15 67; 285 x 0) tag=103
  UILabel (15 67; 285 x 15) tag=102 text="主持人：赵四"
  UILabel (15 88; 285 x 15) tag=104 text="期数: 20150320"
  UILabel (15 109; 285 x 0) tag=105 text="播放次数：1024"
  UILabel (15 109; 285 x 16) tag=106 text="一段简介。"
)"},
                      CardCase{"varietyWithoutIssue", "z25", 4, "", R"(UIView (0 0; 315 x 360.18)
  UILabel (15 15; 285 x 21) tag=100 text="卡片标题"
  UILabel (15 46; 285 x 15) tag=101 text="评分：8.6"
  UILabel (15 67; 285 x 0) tag=103
  UILabel (15 67; 285 x 15) tag=102 text="主持人：赵四"
  UILabel (15 88; 285 x 0) tag=104
  UILabel (15 88; 285 x 0) tag=105 text="播放次数：1024"
  UILabel (15 88; 285 x 16) tag=106 text="一段简介。"
)"},
                      CardCase{"animeComplete", "anime16", 16, "", R"(UIView (0 0; 315 x 360.18)
  UILabel (15 15; 285 x 21) tag=100 text="卡片标题"
  UILabel (15 46; 285 x 15) tag=101 text="评分：7.2"
  UILabel (15 67; 285 x 15) tag=103 text="导演：丙"
  UILabel (15 88; 285 x 0) tag=102
  UILabel (15 88; 285 x 15) tag=104 text="共30集"
  UILabel (15 109; 285 x 0) tag=105 text="播放次数：88"
  UILabel (15 109; 285 x 0) tag=106
)"},
                      CardCase{"animeRunning", "anime16b", 16, "", R"(UIView (0 0; 315 x 360.18)
  UILabel (15 15; 285 x 21) tag=100 text="卡片标题"
  UILabel (15 46; 285 x 0) tag=101 text="评分：0.0"
  UILabel (15 46; 285 x 0) tag=103
  UILabel (15 46; 285 x 0) tag=102
  UILabel (15 46; 285 x 15) tag=104 text="更新至12集"
  UILabel (15 67; 285 x 0) tag=105 text="播放次数：88"
  UILabel (15 67; 285 x 0) tag=106
)"},
                      CardCase{"failing", "broken", 2, "", R"(UIView (0 0; 315 x 360.18)
  UILabel (15 15; 285 x 21) tag=100 text="卡片标题"
  UILabel (15 46; 285 x 15) tag=101
  UILabel (15 67; 285 x 15) tag=103
  UILabel (15 88; 285 x 15) tag=102
  UILabel (15 109; 285 x 15) tag=104
  UILabel (15 130; 285 x 0) tag=105
  UILabel (15 130; 285 x 0) tag=106
)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewCardLook, RatingAndSizeFollowTheAlbum) {
    detail_test::useDetailBundle();
    std::shared_ptr<UIWindow> window;
    auto card = openCard("film2", 2, "", window);
    auto rating = card->scoreLabel.lock()->attributedText();
    EXPECT_EQ(rating.string(), "评分：8.0");
    EXPECT_EQ(rating.attributesAtIndex(0).foregroundColor->hexString(), "#666666");
    EXPECT_EQ(rating.attributesAtIndex(3).foregroundColor->hexString(), "#FF9200");
    EXPECT_EQ(card->numberPlaytimesLabel.lock()->text(), "播放次数：88");
    EXPECT_EQ(card->introLabel.lock()->attributedText().attributesAtIndex(0).lineSpacing, 4.0);
    EXPECT_EQ(card->scoreHeightConstraint.lock()->constant(), 15);
    EXPECT_EQ(card->playcountHeightConstraint.lock()->constant(), 0);
    EXPECT_EQ(card->playcountBottomConstraint.lock()->constant(), 0);
    auto size = QVPreviewController::preferredSize();
    EXPECT_DOUBLE_EQ(size.width, 315);
    EXPECT_DOUBLE_EQ(size.height, 667 * 0.54);
}

TEST(PreviewCardLook, ACardGoneBeforeTheReplyIgnoresIt) {
    detail_test::useDetailBundle();
    DevServer::Override slow;
    slow.delaySeconds = 0.3;
    detail_test::server().setOverride("/tovik/detail", slow);
    detail_test::server().clearRequests();
    auto card = std::make_shared<QVPreviewController>();
    card->parameterData = std::make_shared<QVDetailsParameterData>();
    card->parameterData->gaid = "a130";
    card->parameterData->cid = 1;
    auto view = card->view();
    std::weak_ptr<QVPreviewController> gone = card;
    auto request = card->request;
    card.reset();
    EXPECT_TRUE(gone.expired());
    // The request object outlives the card here; its reply arrives and finds no card.
    bool replied = false;
    request->completedHandler = [&replied, handler = request->completedHandler](
                                    const std::any& model, std::shared_ptr<Error> error) {
        handler(model, error);
        replied = true;
    };
    EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return replied; }));
    detail_test::drainMainQueue();
    detail_test::server().clearOverrides();
    // Nobody filled the view: the spinner still turns and the rating stays empty.
    auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(view->subviews().back());
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(view->viewWithTag(101))->text(), "");
}

}  // namespace
