/*
 * Builds the rows and the group header of the reservation list from fixed frames, and slides row
 * content sideways when the edit mode changes. Both cell kinds share small helpers that create,
 * move and tick subviews. A cell keeps no flag for the mode or the tick: its owner passes both in,
 * and must do so again when a cell is reused.
 */
#include "Scenes/Live/QVLiveOrderCells.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

namespace {

template <class View>
std::shared_ptr<View> liveOrderCellAdd(const UIViewPtr& parent, CGRect frame) {
    auto view = std::make_shared<View>(frame);
    parent->addSubview(view);
    return view;
}

void liveOrderMoveLeft(const UIViewPtr& view, double left) {
    auto frame = view->frame();
    frame.origin.x = left;
    view->setFrame(frame);
}

void liveOrderSelectImage(const UIImageViewPtr& box, bool selected) {
    box->setImage(imageWithName(selected ? "15-6 下载列表选择" : "15-6 下载列表选框"));
}

}  // namespace

// dateLeading and timeLeading already hold their defaults, 11 and 14, when this body runs, so a
// new cell starts in the normal layout with its selection box hidden.
QVLiveOrderCell::QVLiveOrderCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    dateLabel = liveOrderCellAdd<UILabel>(contentView(), {dateLeading, 12, 54, 16});
    timeLabel = liveOrderCellAdd<UILabel>(contentView(), {timeLeading, 32, 50, 16});
    lineView = liveOrderCellAdd<UIView>(contentView(), {69, 10, 1, 40});
    descriptionLabel = liveOrderCellAdd<UILabel>(contentView(), {85, 10, 150, 16});
    titleLabel = liveOrderCellAdd<UILabel>(contentView(), {85, 30, 150, 20});
    statusImageView = liveOrderCellAdd<UIImageView>(contentView(), {250, 20, 20, 20});
    statusLabel = liveOrderCellAdd<UILabel>(contentView(), {272, 20, 44, 20});
    selectImageView = liveOrderCellAdd<UIImageView>(contentView(), {10, 20, 20, 20});
    selectImageView->setHidden(true);
    for (const auto& label : {dateLabel, timeLabel, descriptionLabel, statusLabel}) {
        label->setFont(UIFont::systemFontOfSize(12));
    }
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    // A programme's name and its channel's come from the schedule, of any length.
    for (const auto& label : {descriptionLabel, titleLabel}) {
        label->lineBreakMode = NSLineBreakMode::ByTruncatingTail;
    }
}

void QVLiveOrderCell::setSelect(bool selected) {
    liveOrderSelectImage(selectImageView, selected);
}

// Each left edge is worked out from its resting value, not from where the view is now, so a
// repeated call cannot shift the row twice. With the 33-point shift the date goes from 11 to 44,
// the line from 69 to 102 and the titles from 85 to 118, while the status image and label stay
// put.
void QVLiveOrderCell::setEditStatus(bool editing, bool animated) {
    selectImageView->setHidden(!editing);
    auto layout = [this, editing] {
        double shift = editing ? kEditShift : 0;
        dateLeading = 11 + shift;
        timeLeading = 14 + shift;
        liveOrderMoveLeft(dateLabel, dateLeading);
        liveOrderMoveLeft(timeLabel, timeLeading);
        liveOrderMoveLeft(lineView, 69 + shift);
        liveOrderMoveLeft(descriptionLabel, 85 + shift);
        liveOrderMoveLeft(titleLabel, 85 + shift);
        if (editing) {
            liveOrderMoveLeft(selectImageView, 10);
        }
        // Makes pending layout happen inside the block, so that it is animated along with the
        // frames.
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
    lineView = liveOrderCellAdd<UIView>(contentView(), {69, 10, 1, 40});
    selectImageView = liveOrderCellAdd<UIImageView>(contentView(), {10, 20, 20, 20});
    selectImageView->setHidden(true);
}

void QVLiveOrderVSCell::setSelect(bool selected) {
    liveOrderSelectImage(selectImageView, selected);
}

void QVLiveOrderVSCell::setEditStatus(bool editing, bool animated) {
    auto layout = [this, editing] {
        // 102 is the resting 69 plus the same 33 points that QVLiveOrderCell uses, so the lines of
        // both kinds of row stay aligned.
        liveOrderMoveLeft(lineView, editing ? 102 : 69);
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
    titleLabel = liveOrderCellAdd<UILabel>(contentView(), {10, 20, 160, font->lineHeight()});
    titleLabel->setFont(font);
    titleLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    // 375 is just a starting width: the mask stretches the line with the header, and the flexible
    // top margin keeps it at the same distance from the bottom edge.
    auto separator = liveOrderCellAdd<UIView>(contentView(), {0, 34, 375, 1});
    separator->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    separator->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin;
}
