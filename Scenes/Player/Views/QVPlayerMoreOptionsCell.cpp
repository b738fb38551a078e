/*
 * Builds a table row with an icon at the left, a white name beside it and a thin line along the
 * bottom. The factory constructs the cell and runs the setup, which leaves image and text empty
 * for the caller to fill.
 */
#include "Scenes/Player/Views/QVPlayerMoreOptionsCell.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVPlayerMoreOptionsCell> QVPlayerMoreOptionsCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVPlayerMoreOptionsCell>(reuseIdentifier);
    cell->setup();
    return cell;
}

void QVPlayerMoreOptionsCell::setup() {
    const auto& content = contentView();
    iconImageView = std::make_shared<UIImageView>(CGRectMake(25, 0, 44, 44));
    content->addSubview(iconImageView);
    nameLabel = std::make_shared<UILabel>();
    nameLabel->setTextColor(UIColor::whiteColor());
    nameLabel->setFont(UIFont::systemFontOfSize(15));
    content->addSubview(nameLabel);
    mas_makeConstraints(nameLabel, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content));
        // 69 is the icon's right edge, 25 + 44, so the name starts where the icon's frame ends;
        // change them together.
        make.left().equalTo(mas_left(content)).offset(69);
        make.right().equalTo(mas_right(content));
        make.bottom().equalTo(mas_bottom(content));
    });
    seperatorView = std::make_shared<UIView>();
    seperatorView->setBackgroundColor(UIColor::colorWithHexString("1e1e1f"));
    // Added last so that it lies above the name label, which spans the full height of the row.
    content->addSubview(seperatorView);
    mas_makeConstraints(seperatorView, [&](MASConstraintMaker& make) {
        make.left().right().bottom().equalTo(content);
        make.height().equalTo(1.0);
    });
}
