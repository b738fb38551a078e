/*
 * Places an item view in a grid cell and fills it from a target's model, again each time the cell
 * is reused.
 */
#include "Scenes/Share/View/QVShareCell.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

constexpr double kShareLabelHeight = 44;

}  // namespace

std::shared_ptr<QVShareCell> QVShareCell::create(CGRect frame) {
    auto cell = std::make_shared<QVShareCell>(frame);
    cell->setupLayout();
    return cell;
}

QVShareCell::QVShareCell(CGRect frame) : UICollectionViewCell(frame), item(QVShareItemView::create()) {}

void QVShareCell::setupLayout() {
    auto content = contentView();
    content->addSubview(item);
    mas_makeConstraints(item, [&](MASConstraintMaker& make) {
        // No height is set: 30 + 60 + 10 above the title plus its 44 give 144. Centred in a
        // 115-point cell, the item starts 14.5 points above the top, which puts the icon 15.5
        // below it.
        make.center().equalTo(content);
        make.width().equalTo(content);
    });
    mas_makeConstraints(item->shareLabel,
                        [&](MASConstraintMaker& make) { make.height().equalTo(kShareLabelHeight); });
}

void QVShareCell::setModel(const QVShareCellModelPtr& model) {
    // A null model is replaced by an empty one, so model() does not return null afterwards.
    model_ = model ? model : std::make_shared<QVShareCellModel>();
    item->shareButton->setImage(imageWithName(model_->imgPath), UIControlStateNormal);
    item->shareLabel->setText(model_->title);
    if (!model_->type) {
        item->shareLabel->setTextColor(UIColor::colorWithHexString("#444444"));
    }
}
