#pragma once
// The cells of the side menu: square tiles and full-width rows show an icon (tag 100) and a title
// (tag 101) laid out by their interface files; separator lines are plain translucent white.

#include <memory>

#include "platform/uikit/UICollectionViewCell.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class MenuItemCell : public UICollectionViewCell {
  public:
    using UICollectionViewCell::UICollectionViewCell;
    std::string className() const override { return "MenuItemCell"; }

    std::weak_ptr<UIImageView> iconImageView;
    std::weak_ptr<UILabel> titleLabel;

    // Binds the icon (tag 100, made not touchable) and the title (tag 101).
    void setup();
};

class SquareItemCell : public MenuItemCell {
  public:
    using MenuItemCell::MenuItemCell;
    std::string className() const override { return "SquareItemCell"; }
    void awakeFromNib() override { setup(); }
    // The cell of the interface file "SquareItemCell".
    static std::shared_ptr<SquareItemCell> fromNib();
};

class RectangleItemCell : public MenuItemCell {
  public:
    using MenuItemCell::MenuItemCell;
    std::string className() const override { return "RectangleItemCell"; }
    void awakeFromNib() override { setup(); }
    // The cell of the interface file "RectangleItemCell".
    static std::shared_ptr<RectangleItemCell> fromNib();
};

class LineItemCell : public UICollectionViewCell {
  public:
    explicit LineItemCell(CGRect frame = CGRectZero);
    std::string className() const override { return "LineItemCell"; }
};
