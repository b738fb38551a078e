/*
 * Checks the head of a comment: its age text, the author's picture, the like count, the reply
 * offer, the category title and the sending of likes. Most tests fill a header through its
 * comments field and reloadHeader, then read its labels and frames. The network tests use the
 * shared server of the comment test environment, so they undo what they change there. The session
 * and the set of liked comment ids are shared too, and the like tests clear both when they end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "App/API/QVUserSession.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Comment/QVCommentHeaderView.h"
#include "Scenes/Comment/QVCommentList.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/Comment/CommentTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

// The floor list stays unset here, which the header treats differently from an empty one. The
// fixed id and name turn up again in the like request.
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
    // 2419200 seconds are 28 days. From that age on the header shows a date instead of a count,
    // and the expected text is formatted from the fixed time rather than written out.
    const std::string fourWeeksAgo = DateFormatter("yyyy-MM-dd").stringFromDate(now - 2419200);
    struct Case {
        std::int64_t secondsAgo;
        std::string text;
    };
    // The ages stand in pairs on both sides of each change of unit. Counts round down: 3599
    // seconds are 59 minutes and 604799 are 6 days, one second short of a week. A time slightly
    // ahead counts as just now.
    const Case cases[] = {
        {-30, "刚刚"},           {0, "刚刚"},        {1, "1秒前"},      {59, "59秒前"},
        {60, "1分钟前"},         {3599, "59分钟前"}, {3600, "1小时前"}, {86399, "23小时前"},
        {86400, "1天前"},        {604799, "6天前"},  {604800, "1周前"}, {2419199, "3周前"},
        {2419200, fourWeeksAgo},
    };
    // One header serves all cases, so each reload has to overwrite the text of the case before.
    auto header = QVCommentHeaderView::create(QVCommentHeaderView::kReuseIdentifier);
    // Half a second past the whole second: the text counts whole seconds.
    header->clock = [] { return now + 0.5; };
    for (const auto& c : cases) {
        header->comments = headerComment(now - c.secondsAgo, "");
        header->reloadHeader();
        EXPECT_EQ(header->commentTimeLabel->text(), c.text) << c.secondsAgo << " s ago";
    }
    // A time too far ahead to count in milliseconds is still just now.
    header->comments = headerComment(std::numeric_limits<std::int64_t>::max(), "");
    header->reloadHeader();
    EXPECT_EQ(header->commentTimeLabel->text(), "刚刚");
}

TEST(CommentHeader, ShowsTheAuthorsRoundPictureOnceItArrives) {
    auto folder = std::filesystem::path(Bundle::mainBundle()->resourcePath());
    auto waiting = folder / (std::string(QVCommentHeaderView::kLoadingHeadImage) + ".png");
    // The waiting picture is 40 x 40 and the author's is 90 x 90, so the size alone tells which
    // one is shown.
    testing_support::writeFile(waiting, testing_support::pngPicture(40, 40));
    DevServer::Override picture;
    picture.body = testing_support::pngPicture(90, 90);
    picture.contentType = "image/png";
    comment_test::server().setOverride("/img/head/header-test.png", picture);

    auto header = QVCommentHeaderView::create(QVCommentHeaderView::kReuseIdentifier);
    header->setFrame({{0, 0}, {375, 55}});
    header->layoutIfNeeded();
    const auto& avatar = header->userHeaderImageView;
    EXPECT_EQ(avatar->frame(), (CGRect{{10, 15}, {30, 30}}));
    // Half of the 30 pt side, which makes the corners meet in a circle. The clipping is what cuts
    // the picture to it.
    EXPECT_DOUBLE_EQ(avatar->layer()->cornerRadius, 15);
    EXPECT_TRUE(avatar->clipsToBounds());

    header->comments =
        headerComment(1450000000, comment_test::server().baseURL() + "/img/head/header-test.png");
    header->reloadHeader();
    // Read before the loop turns, so the waiting picture must be in place as soon as reloadHeader
    // returns.
    EXPECT_EQ(avatar->image()->size(), (CGSize{40, 40}));
    EXPECT_TRUE(comment_test::runMainLoopUntil([&] { return avatar->image()->size() == CGSize{90, 90}; }));

    // A picture that cannot be had leaves the waiting picture in place.
    header->comments = headerComment(1450000000, comment_test::server().baseURL() + "/img/head/none.png");
    header->reloadHeader();
    EXPECT_EQ(avatar->image()->size(), (CGSize{40, 40}));
    // Both conditions are needed. Before the request has arrived, a count of zero could mean that
    // the download had not begun; afterwards it means that it is over.
    EXPECT_TRUE(comment_test::runMainLoopUntil([&] {
        return !comment_test::server().requestsFor("/img/head/none.png").empty() &&
               WebImageLoader::sharedLoader()->runningDownloadCount() == 0;
    }));
    EXPECT_EQ(avatar->image()->size(), (CGSize{40, 40}));
    // The server and the bundle's folder outlive this test, so the override and the written file
    // are taken away again.
    comment_test::server().clearOverrides();
    std::filesystem::remove(waiting);
}

// The right edge of the like count, in the header's width.
double likeRightInset(QVCommentHeaderView& header) {
    // The frame is only current after a layout, and the callers may have just changed the header.
    header.layoutIfNeeded();
    const auto& frame = header.replyButton->frame();
    return header.bounds().size.width - (frame.origin.x + frame.size.width);
}

// Makes the floor list present even for zero floors. The author's id 2001 differs from the logged
// in user's 7, so the comment counts as someone else's.
QVCommentPtr commentWithFloors(std::size_t floors) {
    auto comment = headerComment(1450000000, "");
    comment->uidKey = 2001;
    comment->layersKey.emplace();
    for (std::size_t i = 0; i < floors; ++i) {
        // The floors are blank objects, since only their number matters here.
        comment->layersKey->push_back(std::make_shared<QVCommentContentRequest_Comments>());
    }
    return comment;
}

TEST(CommentHeader, OffersReplyAndShowsLikesAsTheCommentAllows) {
    // The user id is what makes the case with uidKey 7 the user's own comment.
    QVUserSession::storeText(R"({"token":"t","userId":7})");
    struct Case {
        std::string what;
        QVCommentPtr comment;
        std::string likeTitle;
        bool likeShown;
        bool replyShown;
    };
    auto noCount = commentWithFloors(1);
    auto zero = commentWithFloors(1);
    zero->likeCountKey = 0;
    auto twelve = commentWithFloors(1);
    twelve->likeCountKey = 12;
    auto own = commentWithFloors(1);
    own->uidKey = 7;
    // With both flags set and no floors, this is the one case that shows neither likes nor the
    // reply.
    auto prompt = commentWithFloors(0);
    prompt->defaultKey = true;
    prompt->ownKey = true;
    const Case cases[] = {
        {"no count", noCount, "", true, true},
        {"count 0", zero, "", true, true},
        {"count 12", twelve, "12", true, true},
        {"19 floors", commentWithFloors(19), "", true, true},
        {"20 floors", commentWithFloors(20), "", true, false},
        {"own comment", own, "", true, false},
        {"prompt", prompt, "", false, false},
    };
    // A new header for each case, so nothing hidden by one can carry over to the next.
    for (const auto& c : cases) {
        auto header = QVCommentHeaderView::create(QVCommentHeaderView::kReuseIdentifier);
        header->setFrame({{0, 0}, {375, 55}});
        header->comments = c.comment;
        header->reloadHeader();
        // Mind the names: replyButton carries the like count and praiseButton the offer to reply.
        // An unset count and a count of 0 both leave the title empty.
        EXPECT_EQ(header->replyButton->titleForState(UIControlStateNormal), c.likeTitle) << c.what;
        // Nineteen floors still allow a reply and twenty do not, so 20 is the limit.
        EXPECT_EQ(!header->replyButton->isHidden(), c.likeShown) << c.what;
        EXPECT_EQ(!header->praiseButton->isHidden(), c.replyShown) << c.what;
        EXPECT_EQ(!header->verticalLineView->isHidden(), c.replyShown) << c.what;
        // Without the reply button the like count moves up to the right edge.
        EXPECT_DOUBLE_EQ(likeRightInset(*header), c.replyShown ? 60 : 10) << c.what;
    }
    // The session is shared, so it is cleared for the tests that run afterwards.
    QVUserSession::clear();
}

TEST(CommentHeader, TheReplyTitleSitsLowAndTheLikeCountStandsRight) {
    auto header = QVCommentHeaderView::create(QVCommentHeaderView::kReuseIdentifier);
    header->setFrame({{0, 0}, {375, 55}});
    auto comment = commentWithFloors(1);
    comment->likeCountKey = 12;
    header->comments = comment;
    header->reloadHeader();
    header->layoutIfNeeded();
    header->praiseButton->layoutIfNeeded();
    header->replyButton->layoutIfNeeded();
    auto reply = header->praiseButton->titleLabel()->frame();
    // A plain button with the same frame, title and font shows where the label would stand without
    // insets. The difference between the two labels is then the effect of the insets alone.
    auto plainReply = UIButton::buttonWithType(UIButtonType::Custom);
    plainReply->setFrame(header->praiseButton->frame());
    plainReply->setTitle("回复", UIControlStateNormal);
    plainReply->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    plainReply->layoutIfNeeded();
    auto centred = plainReply->titleLabel()->frame();
    // Centred content moves by half of an inset on one side: 15 at the top lowers the title by
    // 7.5, and 7.5 on the left shifts it by 3.75.
    EXPECT_DOUBLE_EQ(reply.origin.y - centred.origin.y, 15 / 2.0) << "15 of inset at the top";
    EXPECT_DOUBLE_EQ(reply.origin.x - centred.origin.x, 7.5 / 2.0) << "7.5 of inset on the left";

    auto like = header->replyButton;
    EXPECT_EQ(like->contentHorizontalAlignment, UIControlContentHorizontalAlignment::Right);
    // The thumb as the app ships it, 16 x 16 (the test bundle has no pictures).
    like->setImage(std::make_shared<UIImage>(CGSize{16, 16}, 2), UIControlStateNormal);
    // The image takes part in placing the title, so the button is laid out again before the frames
    // are read.
    like->layoutIfNeeded();
    auto count = like->titleLabel()->frame();
    EXPECT_DOUBLE_EQ(count.origin.x + count.size.width, like->bounds().size.width - 21)
        << "the count ends 21 from the button's right";
    // The thumb stands at its 84 pt inset, right of the count and inside the button.
    auto thumb = like->imageView()->frame();
    // Makes sure that there is a thumb to measure, as an empty frame could satisfy the checks on
    // overlap.
    ASSERT_GT(thumb.size.width, 0);
    EXPECT_DOUBLE_EQ(thumb.origin.x, 84);
    EXPECT_LE(CGRectGetMaxX(count), CGRectGetMinX(thumb)) << "the count does not lie under the thumb";
    EXPECT_LE(CGRectGetMaxX(thumb), like->bounds().size.width);
}

TEST(CommentHeader, AnEmptyFloorListLeavesOutTheGapUnderTheHead) {
    auto header = QVCommentHeaderView::create(QVCommentHeaderView::kReuseIdentifier);
    header->comments = commentWithFloors(0);
    header->reloadHeader();
    // Zero floors and no floor list are kept apart: the count is 0 here and has no value further
    // down. The heights of 45 and 55 differ by the gap of 10.
    EXPECT_EQ(header->layersCount, std::optional<std::size_t>(0));
    EXPECT_DOUBLE_EQ(header->containerHeight(), 45);
    header->comments = headerComment(1450000000, "");
    header->reloadHeader();
    EXPECT_FALSE(header->layersCount.has_value());
    EXPECT_DOUBLE_EQ(header->containerHeight(), 55);
    header->setCategory(QVCategoryView::kHotTitle);
    // The height of 110 is made of 55 for the category and 55 for the head under it.
    header->setFrame({{0, 0}, {375, 110}});
    header->layoutIfNeeded();
    EXPECT_FALSE(header->categoryView->isHidden());
    EXPECT_EQ(header->categoryView->categoryLabel->text(), "最热评论");
    EXPECT_EQ(header->categoryView->frame(), (CGRect{{0, 0}, {375, 55}}));
    EXPECT_EQ(header->containerView->frame(), (CGRect{{0, 55}, {375, 55}}));
    // An empty category hides the title and also takes its height to 0, so that no blank band is
    // left above the head.
    header->setCategory("");
    header->layoutIfNeeded();
    EXPECT_TRUE(header->categoryView->isHidden());
    EXPECT_DOUBLE_EQ(header->categoryView->frame().size.height, 0);
}

// Counts how often a header asks for the login, in place of a real screen.
class HeaderHost : public QVCommentViewsDelegate {
  public:
    void userLoginForComment() override { ++logins; }
    int logins = 0;
};

// Shares the setup of the like tests. The liked ids are static and seen by all headers, so they
// are emptied before and after each test, and the server's request list is emptied before it.
class CommentHeaderLikes : public ::testing::Test {
  protected:
    void SetUp() override {
        QVCommentHeaderView::likedCommentIds().clear();
        comment_test::server().clearRequests();
        // The window has to be shown and key, because the test looks in it for the toast that a
        // second tap brings up.
        window = std::make_shared<UIWindow>(CGRect{{0, 0}, {375, 667}});
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window->setHidden(true);
        window.reset();
        QVUserSession::clear();
        QVCommentHeaderView::likedCommentIds().clear();
    }
    // The video id and source are set after the reload, since they are needed only when a like is
    // sent. The host belongs to the fixture and so outlives the headers made in a test body.
    std::shared_ptr<QVCommentHeaderView> headerFor(const QVCommentPtr& comment) {
        auto header = QVCommentHeaderView::create(QVCommentHeaderView::kReuseIdentifier);
        header->comments = comment;
        header->reloadHeader();
        header->vidString = "orvu12_v1";
        header->videoSource = "src";
        header->delegate = host;
        return header;
    }
    // A comment by another user, not yet liked, with an id and count of the test's choosing.
    static QVCommentPtr likable(std::int64_t id, std::int64_t likes) {
        auto comment = headerComment(1450000000, "");
        comment->commentIdKey = id;
        comment->uidKey = 2001;
        comment->likeCountKey = likes;
        comment->isLike = 0;
        return comment;
    }
    // Sends the button's own touch event, so the tap takes the path the header has wired up.
    static void tapLike(QVCommentHeaderView& header) {
        header.replyButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    std::shared_ptr<HeaderHost> host = std::make_shared<HeaderHost>();
    std::shared_ptr<UIWindow> window;
};

TEST_F(CommentHeaderLikes, ALikeCountsAtOnceIsSentAndReachesEveryHeaderOfTheComment) {
    QVUserSession::storeText(R"({"token":"t","userId":7})");
    // Both headers show comment 31, but with counts of 12 and 4. That tells a step up by one, 4 to
    // 5, from a copy of the first header's 13.
    auto first = headerFor(likable(31, 12));
    // The same comment listed again as another object, and another comment.
    auto again = headerFor(likable(31, 4));
    auto other = headerFor(likable(32, 12));
    tapLike(*first);
    // The loop has not turned since the tap, so the header counts the like without waiting for the
    // service. The comment object changes together with the button.
    EXPECT_EQ(first->replyButton->titleForState(UIControlStateNormal), "13");
    EXPECT_TRUE(first->replyButton->isSelected());
    EXPECT_EQ(first->comments->isLike, 1);
    EXPECT_EQ(first->comments->likeCountKey, 13);
    EXPECT_EQ(again->replyButton->titleForState(UIControlStateNormal), "5");
    EXPECT_TRUE(again->replyButton->isSelected());
    EXPECT_EQ(again->comments->likeCountKey, 5);
    // Comment 32 keeps its 12, so the like is matched by id and does not reach all headers.
    EXPECT_EQ(other->replyButton->titleForState(UIControlStateNormal), "12");
    EXPECT_FALSE(other->replyButton->isSelected());

    ASSERT_TRUE(comment_test::runMainLoopUntil(
        [] { return !comment_test::server().requestsFor("/tovik/like").empty(); }));
    // Reading a missing name from the map gives an empty string, so a parameter left out of the
    // request fails its check.
    auto query = comment_test::decodeForm(comment_test::server().requestsFor("/tovik/like").at(0).query);
    EXPECT_EQ(query["commentid"], "31");
    EXPECT_EQ(query["touid"], "2001");
    EXPECT_EQ(query["name"], "评论人");
    EXPECT_EQ(query["vid"], "orvu12_v1");
    EXPECT_EQ(query["source"], "src");

    // Liked for good: a second tap only says so.
    tapLike(*first);
    auto toast = MBProgressHUD::HUDForView(window);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->label()->text(), "已点赞");
    EXPECT_EQ(first->replyButton->titleForState(UIControlStateNormal), "13");

    // A header filled later with a fresh object of the liked comment shows the like counted.
    auto later = headerFor(likable(31, 12));
    // The new object came with isLike 0 and a count of 12. The selected button and the 13
    // therefore come from the remembered id, not from the object.
    EXPECT_EQ(later->replyButton->titleForState(UIControlStateNormal), "13");
    EXPECT_TRUE(later->replyButton->isSelected());
    EXPECT_TRUE(comment_test::runMainLoopUntil(
        [] { return WebImageLoader::sharedLoader()->runningDownloadCount() == 0; }));
    // One request covers both taps and the later header: neither the second tap nor the refill
    // sent a like of its own.
    EXPECT_EQ(comment_test::server().requestsFor("/tovik/like").size(), 1u);

    // The list's first page starts the remembered likes afresh.
    auto list = std::make_shared<QVCommentList>();
    list->commentVid = "orvu12_v1";
    list->requestCommentData(false);
    // No loop turn follows the call, so the ids are dropped when the first page is asked for, not
    // when it arrives.
    EXPECT_TRUE(QVCommentHeaderView::likedCommentIds().empty());
    auto fresh = headerFor(likable(31, 12));
    EXPECT_FALSE(fresh->replyButton->isSelected());
}

// No session is stored at first, so the tap must go to the delegate and leave the button, the
// comment and the liked ids as they were.
TEST_F(CommentHeaderLikes, LoggedOutALikeAsksForTheLoginAndChangesNothing) {
    auto header = headerFor(likable(31, 12));
    tapLike(*header);
    EXPECT_EQ(host->logins, 1);
    EXPECT_EQ(header->replyButton->titleForState(UIControlStateNormal), "12");
    EXPECT_FALSE(header->replyButton->isSelected());
    EXPECT_EQ(header->comments->isLike, 0);
    EXPECT_TRUE(QVCommentHeaderView::likedCommentIds().empty());
    // A comment not yet on the service cannot be liked either, logged in or not.
    QVUserSession::storeText(R"({"token":"t","userId":7})");
    // Id 0 stands for a comment the service does not know yet. The login count stays at 1, so the
    // tap neither likes the comment nor asks for a login.
    auto local = headerFor(likable(0, 0));
    tapLike(*local);
    EXPECT_FALSE(local->replyButton->isSelected());
    EXPECT_EQ(host->logins, 1);
    // A like sent after it is the only one that reaches the service.
    tapLike(*header);
    // The header that was refused before now accepts the tap, as the session is read at the time
    // of the tap and not when the header is filled.
    EXPECT_TRUE(header->replyButton->isSelected());
    ASSERT_TRUE(comment_test::runMainLoopUntil(
        [] { return !comment_test::server().requestsFor("/tovik/like").empty(); }));
    auto likes = comment_test::server().requestsFor("/tovik/like");
    // This like went out last, so it marks the point up to which requests are examined. Exactly
    // one, with id 31, shows that the two earlier taps sent nothing.
    ASSERT_EQ(likes.size(), 1u);
    EXPECT_EQ(comment_test::decodeForm(likes[0].query)["commentid"], "31");
}

}  // namespace
