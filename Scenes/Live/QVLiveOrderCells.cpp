#include "Scenes/Live/QVLiveOrderCells.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

namespace {

template <class View>
std::shared_ptr<View> orderCellAdd(const UIViewPtr& parent, CGRect frame) {
    auto view = std::make_shared<View>(frame);
    parent->addSubview(view);
    return view;
}

void orderMoveLeft(const UIViewPtr& view, double left) {
    auto frame = view->frame();
    frame.origin.x = left;
    view->setFrame(frame);
}

void orderSelectImage(const UIImageViewPtr& box, bool selected) {
    box->setImage(imageWithName(selected ? "15-6 下载列表选择" : "15-6 下载列表选框"));
}

}  // namespace

QVLiveOrderCell::QVLiveOrderCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    dateLabel = orderCellAdd<UILabel>(contentView(), {dateLeading, 12, 54, 16});
    timeLabel = orderCellAdd<UILabel>(contentView(), {timeLeading, 32, 50, 16});
    lineView = orderCellAdd<UIView>(contentView(), {69, 10, 1, 40});
    descriptionLabel = orderCellAdd<UILabel>(contentView(), {85, 10, 150, 16});
    titleLabel = orderCellAdd<UILabel>(contentView(), {85, 30, 150, 20});
    statusImageView = orderCellAdd<UIImageView>(contentView(), {250, 20, 20, 20});
    statusLabel = orderCellAdd<UILabel>(contentView(), {272, 20, 44, 20});
    selectImageView = orderCellAdd<UIImageView>(contentView(), {10, 20, 20, 20});
    selectImageView->setHidden(true);
}

void QVLiveOrderCell::setSelect(bool selected) {
    orderSelectImage(selectImageView, selected);
}

void QVLiveOrderCell::setEditStatus(bool editing, bool animated) {
    selectImageView->setHidden(!editing);
    auto layout = [this, editing] {
        double shift = editing ? kEditShift : 0;
        dateLeading = 11 + shift;
        timeLeading = 14 + shift;
        orderMoveLeft(dateLabel, dateLeading);
        orderMoveLeft(timeLabel, timeLeading);
        orderMoveLeft(lineView, 69 + shift);
        orderMoveLeft(descriptionLabel, 85 + shift);
        orderMoveLeft(titleLabel, 85 + shift);
        if (editing) {
            orderMoveLeft(selectImageView, 10);
        }
        contentView()->layoutIfNeeded();
    };
    if (animated) {
        UIView::animateWithDuration(0.3, layout);
    } else {
        layout();
    }
}

QVLiveOrderVSCell::QVLiveOrderVSCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    lineView = orderCellAdd<UIView>(contentView(), {69, 10, 1, 40});
    selectImageView = orderCellAdd<UIImageView>(contentView(), {10, 20, 20, 20});
    selectImageView->setHidden(true);
}

void QVLiveOrderVSCell::setSelect(bool selected) {
    orderSelectImage(selectImageView, selected);
}

void QVLiveOrderVSCell::setEditStatus(bool editing, bool animated) {
    auto layout = [this, editing] {
        orderMoveLeft(lineView, editing ? 102 : 69);
        contentView()->layoutIfNeeded();
        selectImageView->setHidden(!editing);
    };
    if (animated) {
        UIView::animateWithDuration(0.3, layout);
    } else {
        layout();
    }
}

QVLiveOrderHeaderView::QVLiveOrderHeaderView(std::string reuseIdentifier)
    : UITableViewHeaderFooterView(std::move(reuseIdentifier)) {
    contentView()->setBackgroundColor(UIColor::whiteColor());
    auto font = UIFont::systemFontOfSize(12);
    titleLabel = orderCellAdd<UILabel>(contentView(), {10, 20, 160, font->lineHeight()});
    titleLabel->setFont(font);
    titleLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    auto separator = orderCellAdd<UIView>(contentView(), {0, 34, 375, 1});
    separator->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    separator->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin;
}
