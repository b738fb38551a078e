#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "App/View/WebImageLoader.h"
#include "Scenes/Comment/QVCommentHeaderView.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormatter.h"
#include "tests/Scenes/Comment/CommentTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

QVCommentPtr headerComment(std::int64_t seconds, const std::string& head) {
    auto comment = std::make_shared<QVCommentContentRequest_Comments>();
    comment->commentIdKey = 31;
    comment->nameKey = "评论人";
    comment->commentTimeKey = seconds;
    comment->headKey = head;
    return comment;
}

TEST(CommentHeader, TellsHowLongAgoTheCommentWasMade) {
    constexpr std::int64_t now = 1450000000;
    const std::string fourWeeksAgo = DateFormatter("yyyy-MM-dd").stringFromDate(now - 2419200);
    struct Case {
        std::int64_t secondsAgo;
        std::string text;
    };
    const Case cases[] = {
        {-30, "刚刚"},           {0, "刚刚"},        {1, "1秒前"},      {59, "59秒前"},
        {60, "1分钟前"},         {3599, "59分钟前"}, {3600, "1小时前"}, {86399, "23小时前"},
        {86400, "1天前"},        {604799, "6天前"},  {604800, "1周前"}, {2419199, "3周前"},
        {2419200, fourWeeksAgo},
    };
    auto header = QVCommentHeaderView::create(QVCommentHeaderView::kReuseIdentifier);
    // Half a second past the whole second: the text counts whole seconds.
    header->clock = [] { return now + 0.5; };
    for (const auto& c : cases) {
        header->setComments(headerComment(now - c.secondsAgo, ""));
        EXPECT_EQ(header->timeLabel->text(), c.text) << c.secondsAgo << " s ago";
    }
    // A time too far ahead to count in milliseconds is still just now.
    header->setComments(headerComment(std::numeric_limits<std::int64_t>::max(), ""));
    EXPECT_EQ(header->timeLabel->text(), "刚刚");
}

TEST(CommentHeader, ShowsTheAuthorsRoundPictureOnceItArrives) {
    auto folder = std::filesystem::path(Bundle::mainBundle()->resourcePath());
    auto waiting = folder / (std::string(QVCommentHeaderView::kLoadingHeadImage) + ".png");
    testing_support::writeFile(waiting, testing_support::pngHeader(40, 40));
    DevServer::Override picture;
    picture.body = testing_support::pngHeader(90, 90);
    picture.contentType = "image/png";
    comment_test::server().setOverride("/img/head/header-test.png", picture);

    auto header = QVCommentHeaderView::create(QVCommentHeaderView::kReuseIdentifier);
    header->setCategory("");
    const auto& avatar = header->userHeaderImageView;
    EXPECT_EQ(avatar->frame(), (CGRect{{10, 15}, {30, 30}}));
    EXPECT_DOUBLE_EQ(avatar->layer()->cornerRadius, 15);
    EXPECT_TRUE(avatar->clipsToBounds());

    header->setComments(
        headerComment(1450000000, comment_test::server().baseURL() + "/img/head/header-test.png"));
    EXPECT_EQ(avatar->image()->size(), (CGSize{40, 40}));
    EXPECT_TRUE(comment_test::runMainLoopUntil([&] { return avatar->image()->size() == CGSize{90, 90}; }));

    // A picture that cannot be had leaves the waiting picture in place.
    header->setComments(headerComment(1450000000, comment_test::server().baseURL() + "/img/head/none.png"));
    EXPECT_EQ(avatar->image()->size(), (CGSize{40, 40}));
    EXPECT_TRUE(comment_test::runMainLoopUntil([&] {
        return !comment_test::server().requestsFor("/img/head/none.png").empty() &&
               WebImageLoader::sharedLoader()->runningDownloadCount() == 0;
    }));
    EXPECT_EQ(avatar->image()->size(), (CGSize{40, 40}));
    comment_test::server().clearOverrides();
    std::filesystem::remove(waiting);
}

}  // namespace
