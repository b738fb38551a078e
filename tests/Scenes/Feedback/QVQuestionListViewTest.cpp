// The question lists inside the editor's bubble: each row as wide as its wider text, the list as wide as
// its widest header, footer or row, the footer 10 under the rows, and a tap reported only for the row
// whose frame holds it across and down.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Scenes/Feedback/QVQuestionListView.h"

namespace {

// Lays out question lists with and without type rows, compares the frames with sums worked out
// from the labels, and then sends taps to them by coordinate. The layout test walks down from the
// header, carrying the bottom of the previous row as the next expected top and collecting the
// widest part on the way. The tap test records the reported row indexes through this delegate,
// which has to be cleared before each tap for the comparison to hold.
struct TappedRows : QVQuestionTypeListViewDelegate {
    std::vector<std::int64_t> indexes;
    void questionListViewDidSelectedIndex(QVQuestionListView&, std::int64_t index) override {
        indexes.push_back(index);
    }
};

double bottomOf(const UIViewPtr& view) {
    return view->frame().origin.y + view->frame().size.height;
}

double rightOf(const UIViewPtr& view) {
    return view->frame().origin.x + view->frame().size.width;
}

// Row frames are checked in two passes. Positions and own widths come first, because the common
// width that the rows must share is known only after the last row has been measured.
TEST(QVQuestionListViewTest, TheListIsAsWideAsItsWidestPartAndTheFooterTenUnderTheRows) {
    // typeList picks the list class: true makes the kind whose rows carry a separator line. texts
    // holds the header and the footer, and pairs holds one question and answer per row.
    struct Case {
        const char* what;
        bool typeList;
        QVQuestionPair texts;
        std::vector<QVQuestionPair> pairs;
    };
    const Case cases[] = {
        {"short rows under a wider header", false, {"离线下载问题如下，请查阅：", "尾"}, {{"慢？", "换线"}}},
        {"a row wider than header and footer", false, {"头", "尾"}, {{"下载速度慢怎么办？", "答"}}},
        {"an answer wider than its question",
         true,
         {"类型", ""},
         {{"播放", "播放时卡顿或者没有声音"}, {"下载", "慢"}}},
        {"a question wrapping at the limit",
         true,
         {"", "尾"},
         {{"一个很长很长的问题，长得要折成两行才能放得下的那种问题", "答"}}},
        {"no rows", false, {"头", "尾巴"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<QVQuestionListView> list =
            c.typeList ? QVQuestionTypeListView::make() : QVQuestionListView::make();
        // The height starts at 0 and the origin is off zero, so the final size must come from the
        // layout while the place must survive it.
        list->setFrame(CGRect{12, 34, 200, 0});
        list->maxWidth = 200;
        list->setHeaderAndFooterTexts(c.texts);
        list->setQuestionAndAnswers(c.pairs);

        double widest =
            std::max(list->headerLabel->frame().size.width, list->footerLabel->frame().size.width);
        // y is the bottom of the part laid out last. With no pairs it stays at the header's
        // bottom, and the footer is expected 10 under that.
        double y = bottomOf(list->headerLabel);
        for (std::size_t i = 0; i < c.pairs.size(); ++i) {
            auto row = list->questionViews[i];
            EXPECT_EQ(row->frame().origin.x, 0);
            EXPECT_EQ(row->frame().origin.y, y) << "rows stack under the header without gaps";
            EXPECT_EQ(row->questionLabel->frame().origin.y, 10);
            EXPECT_EQ(row->answerLabel->frame().origin.y, bottomOf(row->questionLabel) + 5);
            // The labels' widths are used, not the row's, since the row itself is stretched to the
            // list's width.
            double own =
                std::max(row->questionLabel->frame().size.width, row->answerLabel->frame().size.width);
            EXPECT_LE(own, 200);
            widest = std::max(widest, own);
            // A type row ends at its separator, 10 under the answer and half a point high. A plain
            // row ends at the answer's bottom.
            if (auto typeRow = std::dynamic_pointer_cast<QVQuestionTypeView>(row)) {
                EXPECT_EQ(typeRow->lineView->frame().origin.y, bottomOf(row->answerLabel) + 10);
                EXPECT_EQ(typeRow->lineView->frame().size.height, 0.5);
                EXPECT_EQ(row->frame().size.height, bottomOf(typeRow->lineView));
            } else {
                EXPECT_EQ(row->frame().size.height, bottomOf(row->answerLabel));
            }
            y = bottomOf(row);
        }
        // Two labels stretched to the limit of 200 would add up to exactly 400, so a smaller sum
        // shows that at least one kept a narrower width.
        EXPECT_LT(list->headerLabel->frame().size.width + list->footerLabel->frame().size.width, 400)
            << "header and footer are as wide as their texts";
        EXPECT_EQ(list->footerLabel->frame().origin.y, y + 10);
        EXPECT_EQ(list->frame().size.width, widest);
        EXPECT_EQ(list->frame().size.height, bottomOf(list->footerLabel));
        EXPECT_EQ(list->frame().origin, (CGPoint{12, 34})) << "the list keeps its place";
        for (std::size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(list->questionViews[i]->frame().size.width, widest) << "every row as wide as the list";
            if (auto typeRow = std::dynamic_pointer_cast<QVQuestionTypeView>(list->questionViews[i])) {
                EXPECT_EQ(typeRow->lineView->frame().size.width, widest) << "the separator spans the row";
            }
        }
    }
}

TEST(QVQuestionListViewTest, WideTextsMeetTheLimitAndShortOnesLeaveTheListNarrow) {
    auto list = QVQuestionListView::make();
    list->maxWidth = 200;
    list->setHeaderAndFooterTexts(QVQuestionPair{"头", "尾"});
    list->setQuestionAndAnswers({{"问", "答"}});
    double narrow = list->frame().size.width;
    EXPECT_GT(narrow, 0);
    EXPECT_LT(narrow, 60);
    // The same list gets new pairs, so its width has to be worked out again from the new rows and
    // not kept from the short ones.
    list->setQuestionAndAnswers({{"一个很长很长的问题，长得要折成两行才能放得下的那种问题", "答"}});
    EXPECT_GT(list->frame().size.width, 150);
    EXPECT_LE(list->frame().size.width, 200);
    // One and a half line heights separates the two outcomes: a single line stays below it and two
    // lines go above.
    EXPECT_GT(list->questionViews[0]->questionLabel->frame().size.height,
              1.5 * list->questionViews[0]->questionLabel->font()->lineHeight())
        << "the long question wraps within the limit";
}

TEST(QVQuestionListViewTest, ATapReachesOnlyTheRowThatHoldsItAcrossAndDown) {
    auto list = QVQuestionTypeListView::make();
    list->maxWidth = 240;
    list->setHeaderAndFooterTexts(QVQuestionPair{"您好，请选择问题类型：", "都不是？请直接留言"});
    list->setQuestionAndAnswers({{"离线下载问题", "下载速度慢？"}, {"播放问题", "播放时卡顿怎么办？"}});
    auto rows = std::make_shared<TappedRows>();
    list->delegate = rows;
    auto second = list->questionViews[1];
    // The middle of the second row gives a height that is surely inside it, so the taps beside the
    // list can miss only by their x.
    double midY = second->frame().origin.y + second->frame().size.height / 2;
    double width = list->frame().size.width;
    ASSERT_LT(width, 240) << "the texts leave the list narrower than its limit";

    struct Tap {
        const char* what;
        CGPoint point;
        std::vector<std::int64_t> reported;
    };
    // Expected indexes count from 0, and an empty list means that the delegate must not be called.
    // The x of width + 5 is past the rows' right edge, and -1 is before their left edge.
    const Tap taps[] = {
        {"inside the second row", {width / 2, midY}, {1}},
        {"inside the first row", {1, list->questionViews[0]->frame().origin.y + 12}, {0}},
        {"right of the rows, at the second row's height", {width + 5, midY}, {}},
        {"left of the list", {-1, midY}, {}},
        {"on the header", {5, list->headerLabel->frame().size.height / 2}, {}},
        {"on the footer", {5, list->footerLabel->frame().origin.y + 2}, {}},
    };
    for (const Tap& tap : taps) {
        rows->indexes.clear();
        list->handleTapAt(tap.point);
        EXPECT_EQ(rows->indexes, tap.reported) << tap.what;
    }
    EXPECT_EQ(rightOf(second), width);

    // The earlier point lay inside row 1. After the pairs are emptied the same point must report
    // nothing, so no old row may still answer.
    list->setQuestionAndAnswers({});
    rows->indexes.clear();
    list->handleTapAt({width / 2, midY});
    EXPECT_TRUE(rows->indexes.empty()) << "no pairs, no row";
}

}  // namespace
