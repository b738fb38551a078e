/*
 * Builds the menu's icon cells in code and registers the builders under interface file names.
 * fromNib loads by name, and the builder adds icon and title with their tags and then calls
 * awakeFromNib, which runs setup to find both by tag. The cell refers to them through weak
 * pointers, so they last as long as the content view holds them.
 */
#include "Scenes/SideBar/MenuItemCell.h"

#include "platform/uikit/UINib.h"

namespace {

// The square tile: icon centred above its title.
std::vector<UIViewPtr> buildSquareItemCell(UINibOwner*) {
    auto cell = std::make_shared<SquareItemCell>(CGRect{0, 0, 85, 85});
    // Centred across the tile: (85 - 40) / 2 = 22.5.
    auto icon = std::make_shared<UIImageView>(CGRect{22.5, 12, 40, 40});
    icon->tag = 100;
    auto title = std::make_shared<UILabel>(CGRect{0, 58, 85, 18});
    title->tag = 101;
    title->textAlignment = NSTextAlignment::Center;
    cell->contentView()->addSubview(icon);
    cell->contentView()->addSubview(title);
    // Called last, because setup can only find subviews that are already in the cell.
    cell->awakeFromNib();
    return {cell};
}

// The full-width row: icon at the left, title after it.
std::vector<UIViewPtr> buildRectangleItemCell(UINibOwner*) {
    auto cell = std::make_shared<RectangleItemCell>(CGRect{0, 0, 255, 55});
    // A row scrolled out of the menu is given a zero frame: what it holds must not show at the corner.
    cell->setClipsToBounds(true);
    // Icon and title are centred in the 55-point height: (55 - 25) / 2 = 15 and (55 - 19) / 2 =
    // 18.
    auto icon = std::make_shared<UIImageView>(CGRect{20, 15, 25, 25});
    icon->tag = 100;
    auto title = std::make_shared<UILabel>(CGRect{60, 18, 120, 19});
    title->tag = 101;
    cell->contentView()->addSubview(icon);
    cell->contentView()->addSubview(title);
    cell->awakeFromNib();
    return {cell};
}

// Constructing these static objects is what registers the builders, so they must stay although
// nothing refers to them.
UINibRegistration squareItemCellNib("SquareItemCell", buildSquareItemCell);
UINibRegistration rectangleItemCellNib("RectangleItemCell", buildRectangleItemCell);

}  // namespace

void MenuItemCell::setup() {
    auto icon = std::dynamic_pointer_cast<UIImageView>(viewWithTag(100));
    if (icon) {
        icon->setUserInteractionEnabled(false);
    }
    iconImageView = icon;
    titleLabel = std::dynamic_pointer_cast<UILabel>(viewWithTag(101));
}

std::shared_ptr<SquareItemCell> SquareItemCell::fromNib() {
    auto views = loadNibNamed("SquareItemCell");
    // Null when the name yields no views or the first one is of another class.
    return views.empty() ? nullptr : std::dynamic_pointer_cast<SquareItemCell>(views.front());
}

std::shared_ptr<RectangleItemCell> RectangleItemCell::fromNib() {
    auto views = loadNibNamed("RectangleItemCell");
    return views.empty() ? nullptr : std::dynamic_pointer_cast<RectangleItemCell>(views.front());
}

LineItemCell::LineItemCell(CGRect frame) : UICollectionViewCell(frame) {
    setBackgroundColor(UIColor::colorWithWhite(1, 0.1));
}
