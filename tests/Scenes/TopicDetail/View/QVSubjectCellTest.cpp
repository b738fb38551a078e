/*
 * Checks that a topic cell can be filled again without keeping anything of the entry before, and
 * that the list's footer places its label from its own size. The views are built directly, without
 * a table view, and read through their labels and frames.
 */
#include "Scenes/TopicDetail/View/QVSubjectCell.h"

#include <gtest/gtest.h>

#include "Scenes/TopicDetail/QVSubjectDetailsRequest.h"
#include "Scenes/TopicDetail/View/QVSubjectMainFooterView.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

std::shared_ptr<QVSubjectDetailsItemsModel> subjectCellEntry(const std::string& title,
                                                             const std::string& count) {
    auto item = std::make_shared<QVSubjectDetailsItemsModel>();
    item->title = title;
    item->subTitle = title + " 简介";
    item->playCount = count;
    return item;
}

TEST(SubjectCell, ShowsOnlyTheLatestEntryAndKeepsItsHeight) {
    detail_test::useDetailBundle();
    QVSubjectCell cell(UITableViewCellStyle::Default, "cell");
    cell.setSubjectDetailsModel(subjectCellEntry("甲", "3万"));
    EXPECT_EQ(cell.watchCountLabel->text(), "3万 观看");
    // An empty count is not treated specially: the text is the count followed by " 观看", so only
    // the part with the leading space remains.
    cell.setSubjectDetailsModel(subjectCellEntry("乙", ""));
    EXPECT_EQ(cell.titleLabel->text(), "乙");
    EXPECT_EQ(cell.descriptionLabel->text(), "乙 简介");
    EXPECT_EQ(cell.watchCountLabel->text(), " 观看");
    EXPECT_TRUE(cell.posterImageView->image()) << "the placeholder stands for a missing poster";
    EXPECT_EQ(cell.descriptionLabel->numberOfLines(), 2);
    auto size = cell.contentView()->systemLayoutSizeFittingSize(CGSize{375, 0});
    EXPECT_EQ(size.height, 115);
    // The archive constructor adds no subviews, unlike the one used above.
    QVSubjectCell archived{QVSubjectCell::FromArchive{}};
    EXPECT_TRUE(archived.contentView()->subviews().empty());
}

TEST(SubjectMainFooter, TheLabelFollowsTheFootersSizeTwoPointsOff) {
    auto footer = QVSubjectMainFooterView::create(CGRectZero);
    ASSERT_TRUE(footer->titleLabel);
    EXPECT_EQ(footer->titleLabel->superview().get(), footer.get());
    EXPECT_EQ(footer->titleLabel->text(), "没有更多内容了");
    footer->setFrame(CGRect{0, 0, 320, 20});
    footer->layoutIfNeeded();
    // The label is shifted, not shrunk: it keeps the full 320 by 20 and so reaches to (322, 22),
    // past the footer's edges.
    EXPECT_EQ(footer->titleLabel->frame(), (CGRect{2, 2, 320, 20}));
    // The bare constructor adds nothing; the label comes from create().
    EXPECT_TRUE(QVSubjectMainFooterView(CGRectZero).subviews().empty());
}

}  // namespace
