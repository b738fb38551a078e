/*
 * Lays out one block of keyword buttons in a single pass and hands taps on to a delegate. The
 * words and the width are read once, while stepUI runs, so later changes to keywordArray or the
 * frame do not move or rename the buttons; a changed list calls for a new block. The delegate is
 * held weakly, and a tap after it has gone does nothing.
 */
#include "Scenes/Search/QVHistoryView.h"

#include <cmath>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/layout/MASConstraint.h"

// stepUI calls shared_from_this, which works only once a shared pointer owns the view, so the
// building cannot move into the constructor. The words must be stored before stepUI, which makes
// the buttons from them.
std::shared_ptr<QVHistoryView> QVHistoryView::create(const CGRect& frame,
                                                     const std::vector<std::string>& words, bool isHistory) {
    auto view = std::make_shared<QVHistoryView>(frame);
    view->keywordArray = words;
    view->isfromHistory = isHistory;
    view->stepUI(isHistory);
    return view;
}

QVHistoryView::QVHistoryView(const CGRect& frame) : UIView(frame) {}

// The integer division rounds an odd count up: 5 words give (5 + 1) / 2 = 3 rows, so 3 × 32 + 45 =
// 141 points, and no words give 45. The 45 is the title's offset of 15 plus its height of 30, and
// the 32 is the row height in stepUI, so these numbers must change together.
double QVHistoryView::getViewHeight(const std::vector<std::string>& words) {
    return static_cast<double>((words.size() + 1) / 2) * 32 + 45;
}

void QVHistoryView::stepUI(bool isHistory) {
    auto self = shared_from_this();
    headerlabel = std::make_shared<UILabel>();
    headerlabel->setTextColor(UIColor::colorWithHexString("959595"));
    headerlabel->setFont(UIFont::systemFontOfSize(12));
    addSubview(headerlabel);
    mas_makeConstraints(headerlabel, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(self)).offset(15);
        make.left().equalTo(mas_left(self)).offset(0);
        make.width().equalTo(60.0);
        make.height().equalTo(30.0);
    });
    if (isHistory) {
        headerlabel->setText("搜索历史");
        cancelBtn = UIButton::buttonWithType(UIButtonType::Custom);
        cancelBtn->setTitle("清除历史", UIControlStateNormal);
        cancelBtn->titleLabel()->setFont(UIFont::systemFontOfSize(12));
        cancelBtn->setTitleColor(UIColor::colorWithHexString("C5242B"), UIControlStateNormal);
        cancelBtn->addTarget(
            weak_from_this(), [this](UIControl&) { clearAll(); }, UIControlEventTouchUpInside, "clearAll");
        addSubview(cancelBtn);
        // +10: the block sits 10 points in from the list's edge, so the button ends flush with the list.
        mas_makeConstraints(cancelBtn, [&](MASConstraintMaker& make) {
            make.top().equalTo(mas_top(self)).offset(15);
            make.right().equalTo(mas_right(self)).offset(10);
            make.width().equalTo(80.0);
            make.height().equalTo(30.0);
        });
    } else {
        lineView = std::make_shared<UIView>();
        lineView->setBackgroundColor(UIColor::colorWithHexString("F3F3F3"));
        addSubview(lineView);
        mas_makeConstraints(lineView, [&](MASConstraintMaker& make) {
            make.top().equalTo(mas_top(self)).offset(0);
            make.left().equalTo(mas_left(self)).offset(0);
            make.width().equalTo(UIScreen::mainScreen().bounds().size.width);
            make.height().equalTo(1.0);
        });
        headerlabel->setText("热门搜索");
    }
    contentView = std::make_shared<UIView>();
    addSubview(contentView);
    mas_makeConstraints(contentView, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_bottom(headerlabel));
        make.left().equalTo(mas_left(self)).offset(0);
        make.width().equalTo(self);
    });
    // The frame given to create must already have its final width, as the buttons are placed by
    // frame and not by constraints.
    double width = frame().size.width;
    // The column start is floored in single precision, as the phone's float layout does.
    double column = std::floor(static_cast<float>(width * 0.5));
    for (std::size_t i = 0; i < keywordArray.size(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle(keywordArray[i], UIControlStateNormal);
        button->setTitleColor(UIColor::colorWithHexString("666666"), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        button->addTarget(
            weak_from_this(), [this](UIControl& control) { searchKeyword(static_cast<UIButton&>(control)); },
            UIControlEventTouchUpInside, "searchKeyword:");
        // Even indexes go left and odd ones right, two to a row. In a block 355 points wide the
        // column is floor(177.5) = 177, so word 3 sits at x 177, y 32 and is 177.5 wide.
        button->setFrame(CGRectMake(static_cast<double>(i % 2) * column, static_cast<double>(i / 2) * 32,
                                    width * 0.5, 32));
        button->contentHorizontalAlignment = UIControlContentHorizontalAlignment::Left;
        contentView->addSubview(button);
    }
}

// The block does not remove its own buttons; refreshing the panel is left to the delegate.
void QVHistoryView::clearAll() {
    if (auto target = delegate.lock()) {
        target->clearHistory();
    }
}

void QVHistoryView::searchKeyword(UIButton& button) {
    if (auto target = delegate.lock()) {
        // The button's title is the keyword itself, so it must stay the exact word, without
        // decoration or shortening.
        target->searchKeyWord(button.titleForState(UIControlStateNormal), isfromHistory);
    }
}
