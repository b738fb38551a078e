#include "Scenes/Player/MoviePlayer/QVMoreTableViewCell.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {
constexpr double kMoreIconX = 25;
}  // namespace

QVMoreTableViewCell::QVMoreTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    setupCell();
}

void QVMoreTableViewCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    setupCell();
}

void QVMoreTableViewCell::setupCell() {
    auto font = UIFont::systemFontOfSize(15);
    titleLabel =
        std::make_shared<UILabel>(CGRectMake(iconSize() + kMoreIconX, (iconSize() - font->lineHeight()) / 2,
                                             114 - iconSize(), font->lineHeight()));
    titleLabel->setFont(font);
    titleLabel->setTextColor(UIColor::whiteColor());
    contentView()->addSubview(titleLabel);
}

void QVMoreTableViewCell::setIcon(const UIImagePtr& icon) {
    icon_ = icon;
    if (!icon) {
        if (iconView_) {
            iconView_->removeFromSuperview();
            iconView_.reset();
        }
        return;
    }
    if (iconView_) {
        iconView_->setImage(icon);
        return;
    }
    iconView_ =
        std::make_shared<UIImageView>(CGRectMake(kMoreIconX, 0, icon->size().width, icon->size().height));
    iconView_->setImage(icon);
    contentView()->addSubview(iconView_);
}
