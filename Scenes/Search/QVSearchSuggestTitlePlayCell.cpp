/*
 * Lays out a suggestion row with two touch areas, a title button on the left and a play button in
 * the last 70 points, parted by a short vertical line. Both buttons turn red while pressed, but
 * the title's text is a separate label over its button, so touch handlers change its colour. A
 * completed title tap records the text, hides the suggestions, quiets the search bar and opens the
 * results. That path reaches the bar and the page content through weak references, and each step
 * is skipped when its view is gone.
 */
#include "Scenes/Search/QVSearchSuggestTitlePlayCell.h"

#include "App/View/UIImage+QV.h"
#include "Scenes/Search/QVSearchBarView.h"
#include "Scenes/Search/QVSearchHistoryManager.h"
#include "Scenes/Search/QVSearchResultView.h"
#include "Scenes/Search/QVSearchSuggestHeaderView.h"
#include "Scenes/Search/QVSearchSuggestView.h"
#include "Scenes/Search/QVSearchView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

// The member pointer lets one helper serve every event of both buttons. The cell is locked for the
// length of the call, so it stays alive even if the action removes the row from the screen.
void titlePlayRowAction(const UIButtonPtr& button, const std::weak_ptr<QVSearchSuggestTitlePlayCell>& weak,
                        unsigned event, const char* name, void (QVSearchSuggestTitlePlayCell::*action)()) {
    button->addTarget(
        weak,
        [weak, action](UIControl&) {
            if (auto self = weak.lock()) {
                (self.get()->*action)();
            }
        },
        event, name);
}

UIImagePtr titlePlayPressedBackground() {
    return imageWithColor(*UIColor::colorWithHexString("c5242b"), {1, 1});
}

}  // namespace

std::shared_ptr<QVSearchSuggestTitlePlayCell> QVSearchSuggestTitlePlayCell::create(
    const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVSearchSuggestTitlePlayCell>(reuseIdentifier);
    // Must follow make_shared, as build takes a weak pointer to the cell from shared_from_this.
    cell->build();
    return cell;
}

QVSearchSuggestTitlePlayCell::QVSearchSuggestTitlePlayCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {}

void QVSearchSuggestTitlePlayCell::build() {
    auto content = contentView();
    std::weak_ptr<QVSearchSuggestTitlePlayCell> weak =
        std::static_pointer_cast<QVSearchSuggestTitlePlayCell>(shared_from_this());

    titleBgButton = UIButton::buttonWithType(UIButtonType::Custom);
    titleBgButton->setBackgroundImage(titlePlayPressedBackground(), UIControlStateHighlighted);
    titlePlayRowAction(titleBgButton, weak, UIControlEventTouchUpInside, "titleTouchUpInsideAction",
                       &QVSearchSuggestTitlePlayCell::titleTouchUpInsideAction);
    titlePlayRowAction(titleBgButton, weak, UIControlEventTouchDown, "titleTouchDownAction",
                       &QVSearchSuggestTitlePlayCell::titleTouchDownAction);
    titlePlayRowAction(titleBgButton, weak, UIControlEventTouchUpOutside, "titleTouchUpOutsideAction",
                       &QVSearchSuggestTitlePlayCell::titleTouchUpOutsideAction);
    content->addSubview(titleBgButton);
    // The fixed height of 44 plus the point left for the separator gives a row of 45 points. The
    // 71 points kept free on the right hold the one-point divider and the play button.
    mas_makeConstraints(titleBgButton, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content));
        make.bottom().equalTo(mas_bottom(content)).offset(-1);
        make.left().equalTo(mas_left(content));
        make.right().equalTo(mas_right(content)).offset(-71);
        make.height().equalTo(44.0);
    });

    titleLabel = std::make_shared<UILabel>();
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    titleLabel->setTextColor(UIColor::colorWithWhite(1, kTitleAlpha));
    content->addSubview(titleLabel);
    // Same right edge as the button beneath, with the text inset 10 points on the left; the
    // divider is anchored to this label's right edge, so changing the offset here moves the
    // divider and resizes the play button.
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content));
        make.bottom().equalTo(mas_bottom(content)).offset(-1);
        make.left().equalTo(mas_left(content)).offset(10);
        make.right().equalTo(mas_right(content)).offset(-71);
    });

    verticalSeperatorView = std::make_shared<UIView>();
    verticalSeperatorView->setBackgroundColor(UIColor::colorWithWhite(1, 0.08));
    content->addSubview(verticalSeperatorView);
    mas_makeConstraints(verticalSeperatorView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_right(titleLabel));
        make.centerY().equalTo(mas_centerY(titleLabel));
        make.size().equalTo(CGSize{1, 26});
    });

    playButton = UIButton::buttonWithType(UIButtonType::Custom);
    playButton->setTitle(kPlayTitle, UIControlStateNormal);
    playButton->setImage(imageWithName(kPlayImage), UIControlStateNormal);
    playButton->setTitleColor(UIColor::colorWithWhite(1, kTitleAlpha), UIControlStateNormal);
    playButton->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    playButton->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    // Insets run top, left, bottom, right. Moving the icon 4 points left and the title 4 points
    // right opens an 8-point gap between them, and since each pair cancels out, the two stay
    // centred as a group.
    playButton->setImageEdgeInsets({0, -4, 0, 4});
    playButton->setTitleEdgeInsets({0, 4, 0, -4});
    playButton->setBackgroundImage(titlePlayPressedBackground(), UIControlStateHighlighted);
    titlePlayRowAction(playButton, weak, UIControlEventTouchUpInside, "playAction",
                       &QVSearchSuggestTitlePlayCell::playAction);
    content->addSubview(playButton);
    // No width is given: it follows from the divider and the content's right edge, 71 - 1 = 70
    // points.
    mas_makeConstraints(playButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_right(verticalSeperatorView));
        make.right().equalTo(mas_right(content));
        make.top().equalTo(mas_top(content));
        make.bottom().equalTo(mas_bottom(content)).offset(-1);
    });

    seperatorView = QVSearchSuggestHeaderView::addSeparator(content);
}

void QVSearchSuggestTitlePlayCell::titleTouchDownAction() {
    titleLabel->setTextColor(UIColor::whiteColor());
}

void QVSearchSuggestTitlePlayCell::titleTouchUpOutsideAction() {
    titleLabel->setTextColor(UIColor::colorWithWhite(1, kTitleAlpha));
}

void QVSearchSuggestTitlePlayCell::titleTouchUpInsideAction() {
    titleLabel->setTextColor(UIColor::colorWithWhite(1, kTitleAlpha));
    // A copy of the text is taken up front, so the later steps do not depend on the label, which
    // may change once the list is hidden.
    auto text = titleLabel->text();
    // An empty title leaves no entry in the history.
    if (!text.empty()) {
        QVSearchHistoryManager::shared().addKeyword(text);
    }
    // Queued rather than called directly, so the list holding this row is hidden only after the
    // tap handler has finished with the cell.
    DispatchQueue::main().async([] { QVSearchSuggestView::hideStep(); });
    // Cancelling the suggestion request and giving up the keyboard come before the results are
    // shown, so neither competes with the result view for the page.
    if (auto bar = currentSearchBarView().lock()) {
        bar->cancleSuggestRequest();
        bar->searchField->resignFirstResponder();
    }
    // Checked apart from the bar: the search still opens when only the bar has gone.
    if (auto content = currentSearchContentView().lock()) {
        QVSearchResultView::showInView(content, text);
    }
}

void QVSearchSuggestTitlePlayCell::playAction() {
    hideSearchPage();
}
