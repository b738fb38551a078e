/*
 * Builds a list row from two equally wide tiles whose constraints also give the row its height.
 * The tiles start with placeholder models, and the table's data source fills in tiles and models
 * for each row.
 */
#include "Scenes/Splash/View/QVInterestGuidanceCell.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/layout/MASConstraint.h"

QVInterestGuidanceCell::QVInterestGuidanceCell(UITableViewCellStyle style,
                                               const std::optional<std::string>& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier.value_or("")),
      leftModel(std::make_shared<QVInterestsurveyItemModel>()),
      rightModel(std::make_shared<QVInterestsurveyItemModel>()),
      leftView_(QVInterestView::create()),
      rightView_(QVInterestView::create()) {
    setBackgroundColor(UIColor::clearColor());
    setupUI();
}

void QVInterestGuidanceCell::setupUI() {
    auto content = contentView();
    content->addSubview(leftView_);
    content->addSubview(rightView_);
    auto left = leftView_;
    auto right = rightView_;
    // Equal widths with three 10-point spaces leave (320 - 30) / 2 = 145 points per tile in a
    // 320-point row, and 145 * 0.5625 gives a height of about 81.6.
    mas_makeConstraints(left, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(content)).offset(10);
        // Top and bottom at 799 yield to the height ratio at 800 while the content view still has
        // another height.
        make.top().equalTo(mas_top(content)).priority(799);
        make.bottom().equalTo(mas_bottom(content)).priority(799);
        make.width().equalTo(mas_width(right));
        make.height().equalTo(mas_width(left)).multipliedBy(0.5625).priority(800);
    });
    mas_makeConstraints(right, [&](MASConstraintMaker& make) {
        make.right().equalTo(mas_right(content)).offset(-10);
        make.left().equalTo(mas_right(left)).offset(10);
        make.height().equalTo(mas_height(left));
        make.centerY().equalTo(mas_centerY(left));
    });
}
