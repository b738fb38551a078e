/*
 * Builds the rows and the folding header of the live channel list, with views at fixed frames that
 * the list fills through their public fields. A reused row is first blanked with reset() and then
 * written by the caller. No layout method here moves the views again; setBeginTimeTop() shifts one
 * label, and setFold() just switches the header's button between two pictures.
 */
#include "Scenes/Live/QVLiveListCells.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"

namespace {

template <class View>
std::shared_ptr<View> liveListCellAdd(const UIViewPtr& parent, CGRect frame) {
    auto view = std::make_shared<View>(frame);
    parent->addSubview(view);
    return view;
}

}  // namespace

QVLiveChannelCell::QVLiveChannelCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    programImageView = liveListCellAdd<UIImageView>(contentView(), {10, 10, 120, 83});
    channelLabel = liveListCellAdd<UILabel>(contentView(), {140, 12, 160, 20});
    programLabel = liveListCellAdd<UILabel>(contentView(), {140, 40, 160, 18});
    nextProgramLabel = liveListCellAdd<UILabel>(contentView(), {140, 64, 160, 18});
    cursorView = liveListCellAdd<UIImageView>(contentView(), {300, 44, 10, 15});
}

// Has to run before a reused row is filled, because the caller writes the next programme under a
// condition and would otherwise leave the former one standing.
void QVLiveChannelCell::reset() {
    programImageView->setImage(nullptr);
    cursorView->setImage(nullptr);
    for (const auto& label : {channelLabel, programLabel, nextProgramLabel}) {
        label->setText("");
    }
}

QVLiveSportsCell::QVLiveSportsCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    dateLabel = liveListCellAdd<UILabel>(contentView(), {10, 10, 60, 18});
    // The field's initial value, 28, is already in place when this body runs.
    beginTimeLabel = liveListCellAdd<UILabel>(contentView(), {10, beginTimeTop, 60, 18});
    subtitleLabel = liveListCellAdd<UILabel>(contentView(), {80, 12, 160, 16});
    titleLabel = liveListCellAdd<UILabel>(contentView(), {80, 34, 160, 20});
    statusImageView = liveListCellAdd<UIImageView>(contentView(), {250, 23, 20, 20});
    statusLabel = liveListCellAdd<UILabel>(contentView(), {272, 23, 44, 20});
    // Small enough for a three-character word such as "直播中" in the badge's width.
    statusLabel->setFont(UIFont::systemFontOfSize(13));
}

// Covers texts and the picture; the begin-time offset, the hidden date and the text colours carry
// over to the next item unless the caller sets them.
void QVLiveSportsCell::reset() {
    for (const auto& label : {dateLabel, beginTimeLabel, subtitleLabel, titleLabel, statusLabel}) {
        label->setText("");
    }
    statusImageView->setImage(nullptr);
}

// Records the offset and changes the label's y alone, so its x and size survive.
void QVLiveSportsCell::setBeginTimeTop(double top) {
    beginTimeTop = top;
    auto frame = beginTimeLabel->frame();
    frame.origin.y = top;
    beginTimeLabel->setFrame(frame);
}

QVLiveSectionHeaderView::QVLiveSectionHeaderView(std::string reuseIdentifier)
    : UITableViewHeaderFooterView(std::move(reuseIdentifier)) {
    double width = UIScreen::mainScreen().bounds().size.width;
    contentView()->setBackgroundColor(UIColor::whiteColor());
    auto font = UIFont::systemFontOfSize(15);
    // Puts the text's bottom ten points above that of the 44-point header: a line height of 18
    // gives a top of 16 and a bottom of 34.
    titleLabel = liveListCellAdd<UILabel>(
        contentView(), {10, 44 - 10 - font->lineHeight(), width - 108, font->lineHeight()});
    titleLabel->setFont(font);
    titleLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    foldButton = UIButton::buttonWithType(UIButtonType::Custom);
    foldButton->setFrame({width - 44, 0, 44, 44});
    // One picture for each state, so that setFold() has nothing to do but set the selected flag.
    foldButton->setImage(imageWithName("14-1 全屏播放综艺选集收起icon"), UIControlStateNormal);
    foldButton->setImage(imageWithName("14-1 全屏播放综艺选集展开icon"), UIControlStateSelected);
    contentView()->addSubview(foldButton);
    auto line = liveListCellAdd<UIView>(contentView(), {0, 43, width, 1});
    line->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
}

void QVLiveSectionHeaderView::setFold(bool folded) {
    foldButton->setSelected(folded);
}
