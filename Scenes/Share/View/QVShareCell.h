#pragma once
// A cell of the share grid: one target's icon and title, centred in the cell.

#include <memory>

#include "Scenes/Share/QVShareCellModel.h"
#include "Scenes/Share/View/QVShareItemView.h"
#include "platform/uikit/UICollectionViewCell.h"

class QVShareCell : public UICollectionViewCell {
  public:
    // Builds the cell with its item view laid out and an empty model.
    static std::shared_ptr<QVShareCell> create(CGRect frame = CGRectZero);
    explicit QVShareCell(CGRect frame);
    std::string className() const override { return "QVShareCell"; }

    const std::shared_ptr<QVShareItemView> item;
    const QVShareCellModelPtr& model() const { return model_; }
    // Shows the target: its icon and title, and the dark title colour unless it sits on the landscape panel
    // (then the colour the label last had stays).
    void setModel(const QVShareCellModelPtr& model);

  private:
    void setupLayout();
    QVShareCellModelPtr model_ = std::make_shared<QVShareCellModel>();
};
