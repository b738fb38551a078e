/*
 * Builds a clear section header with a one-point white line at 10% opacity along its foot, and
 * lends that line to the suggestion cells through the static addSeparator.
 */
#include "Scenes/Search/QVSearchSuggestHeaderView.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVSearchSuggestHeaderView> QVSearchSuggestHeaderView::create(
    const std::string& reuseIdentifier) {
    auto view = std::make_shared<QVSearchSuggestHeaderView>(reuseIdentifier);
    view->build();
    return view;
}

QVSearchSuggestHeaderView::QVSearchSuggestHeaderView(const std::string& reuseIdentifier)
    : UITableViewHeaderFooterView(reuseIdentifier) {}

UIViewPtr QVSearchSuggestHeaderView::addSeparator(const UIViewPtr& content) {
    auto line = std::make_shared<UIView>();
    line->setBackgroundColor(UIColor::colorWithWhite(1, 0.1));
    content->addSubview(line);
    // The line has to be a subview of content before this point, since a constraint between two
    // views needs a common ancestor. Rows end their own views one point above the bottom to leave
    // room for it.
    mas_makeConstraints(line, [&](MASConstraintMaker& make) {
        make.left().right().bottom().equalTo(content);
        make.height().equalTo(1.0);
    });
    return line;
}

void QVSearchSuggestHeaderView::build() {
    auto content = contentView();
    content->setBackgroundColor(UIColor::clearColor());
    auto background = std::make_shared<UIView>();
    background->setBackgroundColor(UIColor::clearColor());
    setBackgroundView(background);
    seperatorView = QVSearchSuggestHeaderView::addSeparator(content);
}
