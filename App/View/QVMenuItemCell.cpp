/*
 * Builds a pop-up menu row in code under an interface-file name and puts it back to that first
 * look before reuse. fromNib asks the loader for the name, which the registration ties to the
 * builder; the builder lays out the views and hands them over through setOutlet. The cell holds
 * its outlets weakly, so the content view is what keeps the views alive, and prepareForReuse locks
 * each outlet before touching it.
 */
#include "App/View/QVMenuItemCell.h"

#include "platform/uikit/UIFont.h"

namespace {

std::vector<UIViewPtr> buildQVMenuItemCell(UINibOwner*) {
    auto cell = std::make_shared<QVMenuItemCell>(UITableViewCellStyle::Default, "QVMenuItemCell");
    cell->setFrame({0, 0, 140, 45});
    auto content = cell->contentView();
    auto icon = std::make_shared<UIImageView>(CGRectZero);
    auto title = std::make_shared<UILabel>(CGRectZero);
    auto line = std::make_shared<UIView>(CGRectZero);
    for (const auto& view : {UIViewPtr(icon), UIViewPtr(title), line}) {
        view->translatesAutoresizingMaskIntoConstraints = false;
        content->addSubview(view);
    }
    using A = NSLayoutAttribute;
    using R = NSLayoutRelation;
    // Kept apart from the list because the cell needs it later: the title starts at 12 + 20 + 8 =
    // 40 points, or at 20 when this width is set to 0.
    auto width = NSLayoutConstraint::constraintWithItem(icon, A::Width, R::Equal, nullptr, A::NotAnAttribute,
                                                        1, QVMenuItemCell::kIconWidth);
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints = {
        NSLayoutConstraint::constraintWithItem(icon, A::Leading, R::Equal, content, A::Leading, 1, 12),
        NSLayoutConstraint::constraintWithItem(icon, A::CenterY, R::Equal, content, A::CenterY, 1, 0),
        NSLayoutConstraint::constraintWithItem(icon, A::Height, R::Equal, nullptr, A::NotAnAttribute, 1, 20),
        width,
        NSLayoutConstraint::constraintWithItem(title, A::Leading, R::Equal, icon, A::Trailing, 1, 8),
        NSLayoutConstraint::constraintWithItem(title, A::Trailing, R::Equal, content, A::Trailing, 1, -8),
        NSLayoutConstraint::constraintWithItem(title, A::CenterY, R::Equal, content, A::CenterY, 1, 0),
        NSLayoutConstraint::constraintWithItem(line, A::Leading, R::Equal, content, A::Leading, 1, 0),
        NSLayoutConstraint::constraintWithItem(line, A::Trailing, R::Equal, content, A::Trailing, 1, 0),
        NSLayoutConstraint::constraintWithItem(line, A::Bottom, R::Equal, content, A::Bottom, 1, 0),
        NSLayoutConstraint::constraintWithItem(line, A::Height, R::Equal, nullptr, A::NotAnAttribute, 1, 0.5),
    };
    title->setTextColor(QVMenuItemCell::ownTitleColor());
    title->setFont(UIFont::systemFontOfSize(14));
    line->setBackgroundColor(UIColor::colorWithHexString("#444444"));
    // Activated only now that the views are in the content view, since a constraint between views
    // needs a common ancestor.
    for (const auto& constraint : constraints) {
        constraint->setActive(true);
    }
    cell->setOutlet("lineView", line);
    cell->setOutlet("iconImageView", icon);
    cell->setOutlet("itemTitleLabel", title);
    cell->iconWidthConstraint = width;
    cell->awakeFromNib();
    return {cell};
}

UINibRegistration menuItemCellNib("QVMenuItemCell", buildQVMenuItemCell);

}  // namespace

// Names other than these three are ignored, and a view of the wrong type leaves its outlet empty,
// because the cast gives null.
void QVMenuItemCell::setOutlet(const std::string& name, const UIViewPtr& view) {
    if (name == "lineView") {
        lineView = view;
    } else if (name == "iconImageView") {
        iconImageView = std::dynamic_pointer_cast<UIImageView>(view);
    } else if (name == "itemTitleLabel") {
        itemTitleLabel = std::dynamic_pointer_cast<UILabel>(view);
    }
}

UIColorPtr QVMenuItemCell::ownTitleColor() {
    return UIColor::whiteColor();
}

// The title's text is not reset here, so whoever fills the row has to set it.
void QVMenuItemCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    if (auto line = lineView.lock()) {
        line->setHidden(false);
    }
    if (auto icon = iconImageView.lock()) {
        icon->setImage(nullptr);
    }
    if (auto width = iconWidthConstraint.lock()) {
        width->setConstant(kIconWidth);
    }
    if (auto title = itemTitleLabel.lock()) {
        title->setTextColor(ownTitleColor());
    }
}

// Null when the loader returns no view or the first one is not a QVMenuItemCell.
std::shared_ptr<QVMenuItemCell> QVMenuItemCell::fromNib() {
    auto views = loadNibNamed("QVMenuItemCell");
    return views.empty() ? nullptr : std::dynamic_pointer_cast<QVMenuItemCell>(views.front());
}
