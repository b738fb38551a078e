/*
 * Lays out a suggestion row in which one button fills everything above the separator and takes the
 * touches for the whole row. The poster and the title are drawn on top of that button, so its red
 * highlight shows behind them. Touch down turns the title white, and both kinds of touch up return
 * it to kTitleAlpha. Instances come from create, because build needs a cell already held by a
 * shared_ptr.
 */
#include "Scenes/Search/QVSearchSuggestPosterTitleCell.h"

#include "App/View/UIImage+QV.h"
#include "Scenes/Search/QVSearchSuggestHeaderView.h"
#include "Scenes/Search/QVSearchView.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

// Binds one button event to a method of the cell. The handler keeps only a weak pointer: the cell
// owns the button and the button keeps the handler, so a strong pointer would form a cycle and the
// cell would never be freed. Once the cell is gone, the event does nothing.
void posterRowAction(const UIButtonPtr& button, const std::weak_ptr<QVSearchSuggestPosterTitleCell>& weak,
                     unsigned event, const char* name, void (QVSearchSuggestPosterTitleCell::*action)()) {
    button->addTarget(
        weak,
        [weak, action](UIControl&) {
            if (auto self = weak.lock()) {
                (self.get()->*action)();
            }
        },
        event, name);
}

}  // namespace

std::shared_ptr<QVSearchSuggestPosterTitleCell> QVSearchSuggestPosterTitleCell::create(
    const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVSearchSuggestPosterTitleCell>(reuseIdentifier);
    // Kept out of the constructor because shared_from_this throws std::bad_weak_ptr until
    // make_shared has returned.
    cell->build();
    return cell;
}

QVSearchSuggestPosterTitleCell::QVSearchSuggestPosterTitleCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {}

void QVSearchSuggestPosterTitleCell::build() {
    setBackgroundColor(UIColor::clearColor());
    selectionStyle = UITableViewCellSelectionStyle::None;
    auto content = contentView();
    content->setBackgroundColor(UIColor::clearColor());

    bgButton = UIButton::buttonWithType(UIButtonType::Custom);
    bgButton->setBackgroundImage(imageWithColor(*UIColor::colorWithHexString("c5242b"), {1, 1}),
                                 UIControlStateHighlighted);
    std::weak_ptr<QVSearchSuggestPosterTitleCell> weak =
        std::static_pointer_cast<QVSearchSuggestPosterTitleCell>(shared_from_this());
    posterRowAction(bgButton, weak, UIControlEventTouchUpInside, "touchUpInsideAction",
                    &QVSearchSuggestPosterTitleCell::touchUpInsideAction);
    posterRowAction(bgButton, weak, UIControlEventTouchDown, "touchDownAction",
                    &QVSearchSuggestPosterTitleCell::touchDownAction);
    posterRowAction(bgButton, weak, UIControlEventTouchUpOutside, "touchUpOutsideAction",
                    &QVSearchSuggestPosterTitleCell::touchUpOutsideAction);
    content->addSubview(bgButton);
    mas_makeConstraints(bgButton, [&](MASConstraintMaker& make) {
        make.top().left().right().equalTo(content);
        make.bottom().equalTo(mas_bottom(content)).offset(-1);
    });

    posterImageView = std::make_shared<UIImageView>();
    posterImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    // Aspect fill scales an image until it covers the frame, so one that is not 16:9 would spill
    // over the title without clipping.
    posterImageView->setClipsToBounds(true);
    content->addSubview(posterImageView);
    // These constraints also fix the row height: 10 above, 54 of poster and 11 below make 75
    // points. The last 11 are a margin of 10 plus the separator's one.
    mas_makeConstraints(posterImageView, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content)).offset(10);
        make.left().equalTo(mas_left(content)).offset(10);
        make.bottom().equalTo(mas_bottom(content)).offset(-11);
        make.size().equalTo(CGSize{96, 54});
    });

    titleLabel = std::make_shared<UILabel>();
    titleLabel->setBackgroundColor(UIColor::clearColor());
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    titleLabel->setTextColor(UIColor::colorWithWhite(1, kTitleAlpha));
    titleLabel->setNumberOfLines(2);
    content->addSubview(titleLabel);
    // The title starts 121 points from the left edge (10 + 96 + 15) and spans the row's height, so
    // one or two lines stay centred beside the poster.
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content));
        make.bottom().equalTo(mas_bottom(content)).offset(-1);
        make.left().equalTo(mas_right(posterImageView)).offset(15);
        make.right().equalTo(mas_right(content)).offset(-10);
    });

    seperatorView = QVSearchSuggestHeaderView::addSeparator(content);
}

void QVSearchSuggestPosterTitleCell::touchDownAction() {
    titleLabel->setTextColor(UIColor::whiteColor());
}

void QVSearchSuggestPosterTitleCell::touchUpOutsideAction() {
    titleLabel->setTextColor(UIColor::colorWithWhite(1, kTitleAlpha));
}

void QVSearchSuggestPosterTitleCell::touchUpInsideAction() {
    // The colour set on touch down is put back first, so a row shown again does not keep a lit
    // title.
    titleLabel->setTextColor(UIColor::colorWithWhite(1, kTitleAlpha));
    hideSearchPage();
}
