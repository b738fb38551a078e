/*
 * The views and constraints are built once by buildCell, registered under the nib name, and
 * reached afterwards through weak outlets. Nearly everything is pinned to the poster, so edit mode
 * has to change just one constraint, the poster's left distance, to shift the row's contents. A
 * cell goes through showItem for each record and through prepareForReuse before it serves another.
 * The two depend on each other: showItem hides the badge or the progress bar when a record has
 * none, and prepareForReuse makes them visible again.
 */
#include "App/View/QVEditableTableCell.h"

#include "App/View/WebImageLoader.h"
#include "platform/uikit/UIFont.h"

namespace {

// Adds an equality with multiplier 1 to the container and returns it, so that a caller can keep it
// and change its constant later. The container must be an ancestor of both views, or one of them.
NSLayoutConstraintPtr pin(const UIViewPtr& container, const UIViewPtr& view, NSLayoutAttribute attribute,
                          const UIViewPtr& other, NSLayoutAttribute otherAttribute, double constant) {
    auto constraint = NSLayoutConstraint::constraintWithItem(view, attribute, NSLayoutRelation::Equal, other,
                                                             otherAttribute, 1, constant);
    container->addConstraint(constraint);
    return constraint;
}

// A fixed size involves no second view, so the constraint sits on the view itself.
NSLayoutConstraintPtr fix(const UIViewPtr& view, NSLayoutAttribute attribute, double constant) {
    return pin(view, view, attribute, nullptr, NSLayoutAttribute::NotAnAttribute, constant);
}

UILabelPtr makeLabel(double size, const char* hex) {
    auto label = std::make_shared<UILabel>();
    label->translatesAutoresizingMaskIntoConstraints = false;
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(UIColor::colorWithHexString(hex));
    return label;
}

// The interface file: a 90-point row with the check box at the left edge (covered by the poster until edit
// mode moves the poster right), the poster, then title with badge, description and the two captions.
std::vector<UIViewPtr> buildCell(UINibOwner*) {
    using A = NSLayoutAttribute;
    auto cell =
        std::make_shared<QVEditableTableCell>(UITableViewCellStyle::Default, QVEditableTableCell::kNibName);
    cell->setFrame(CGRectMake(0, 0, 320, 90));
    const auto& content = cell->contentView();

    // Added before the poster so that the poster is drawn over it. The box spans 6 to 28 points;
    // in edit mode the poster starts at 33 and leaves it clear.
    auto selectButton = std::make_shared<UIButton>();
    selectButton->translatesAutoresizingMaskIntoConstraints = false;
    selectButton->setImage(UIImage::imageNamed("未选中"), UIControlStateNormal);
    selectButton->setImage(UIImage::imageNamed("选中"), UIControlStateSelected);
    content->addSubview(selectButton);
    pin(content, selectButton, A::Left, content, A::Left, 6);
    pin(content, selectButton, A::CenterY, content, A::CenterY, 0);
    fix(selectButton, A::Width, 22);
    fix(selectButton, A::Height, 22);

    auto poster = std::make_shared<UIImageView>();
    poster->translatesAutoresizingMaskIntoConstraints = false;
    poster->contentMode = UIViewContentMode::ScaleAspectFill;
    // Aspect fill lets a picture of another shape spill past the 112 by 63 frame, so the overflow
    // has to be cut off.
    poster->setClipsToBounds(true);
    content->addSubview(poster);
    // Kept for the outlet: switchEditing and prepareForReuse move the row's contents by changing
    // this constant.
    auto imageX = pin(content, poster, A::Left, content, A::Left, QVEditableTableCell::kNormalImageX);
    pin(content, poster, A::Top, content, A::Top, 10);
    fix(poster, A::Width, 112);
    fix(poster, A::Height, 63);

    auto progress = std::make_shared<UIProgressView>();
    progress->translatesAutoresizingMaskIntoConstraints = false;
    progress->progressTintColor = UIColor::colorWithHexString("ff6600");
    content->addSubview(progress);
    pin(content, progress, A::Left, poster, A::Left, 0);
    pin(content, progress, A::Width, poster, A::Width, 0);
    pin(content, progress, A::Bottom, poster, A::Bottom, 0);

    // The tag lies over the poster's top left corner, as wide as its text.
    auto badge = QVFavorCategoryView::create();
    badge->translatesAutoresizingMaskIntoConstraints = false;
    content->addSubview(badge);
    // Only the corner is pinned; width and height come from the tag's intrinsicContentSize, which
    // changes with the category.
    pin(content, badge, A::Left, poster, A::Left, 0);
    pin(content, badge, A::Top, poster, A::Top, 0);

    auto title = makeLabel(15, "333333");
    title->setNumberOfLines(2);
    content->addSubview(title);
    // Left follows the poster while right stays with the row, so edit mode narrows the title. In a
    // 320-point row it runs from 132 to 310 normally and from 155 to 310 in edit mode.
    pin(content, title, A::Left, poster, A::Right, 10);
    pin(content, title, A::Right, content, A::Right, -10);
    pin(content, title, A::Top, poster, A::Top, 0);
    auto titleHeight = fix(title, A::Height, 20);

    auto description = makeLabel(12, "999999");
    content->addSubview(description);
    pin(content, description, A::Left, poster, A::Right, 10);
    pin(content, description, A::Right, content, A::Right, -10);
    pin(content, description, A::Top, title, A::Bottom, 4);

    auto left = makeLabel(12, "999999");
    content->addSubview(left);
    // Both captions sit on the poster's bottom edge and have no fixed width: the left one grows
    // from the poster, the right one from the row's end.
    pin(content, left, A::Left, poster, A::Right, 10);
    pin(content, left, A::Bottom, poster, A::Bottom, 0);

    auto right = makeLabel(12, "999999");
    right->textAlignment = NSTextAlignment::Right;
    content->addSubview(right);
    pin(content, right, A::Right, content, A::Right, -10);
    pin(content, right, A::Bottom, poster, A::Bottom, 0);

    // The outlets are weak: once this function returns, the view tree alone keeps the views and
    // constraints alive.
    cell->imageXConstraint = imageX;
    cell->titleHeightConstraint = titleHeight;
    cell->posterImageView = poster;
    cell->categoryView = badge;
    cell->titleLabel = title;
    cell->leftTextLabel = left;
    cell->descriptionLabel = description;
    cell->rightTextLabel = right;
    cell->progressView = progress;
    cell->selectButton = selectButton;
    // Called by hand after the outlets are set, so that code run on waking can already use them.
    cell->awakeFromNib();
    return {cell};
}

// Constructed during static initialization, which puts the builder in place under the name fromNib
// loads.
const UINibRegistration registration(QVEditableTableCell::kNibName, buildCell);

}  // namespace

std::string QVEditableTableCell::className() const {
    return "QVEditableTableCell";
}

std::shared_ptr<QVEditableTableCell> QVEditableTableCell::fromNib(UINibOwner* owner) {
    auto views = loadNibNamed(kNibName, owner);
    // Gives null when the nib yields no views or when its first view is of another class.
    return views.empty() ? nullptr : std::dynamic_pointer_cast<QVEditableTableCell>(views.front());
}

// Changes the constant first and runs the layout afterwards. Doing that layout inside the
// animation block is what makes the poster slide; otherwise it jumps at once.
void QVEditableTableCell::switchEditing(bool editing, bool animated) {
    if (auto constraint = imageXConstraint.lock()) {
        constraint->setConstant(editing ? kEditingImageX : kNormalImageX);
    }
    // Entering edit mode leaves the check mark alone, so the list can set it before or after this
    // call.
    if (!editing) {
        if (auto button = selectButton.lock()) {
            button->setSelected(false);
        }
    }
    auto content = contentView();
    if (animated) {
        // The closure owns the content view through its copied pointer and does not need the cell.
        UIView::animateWithDuration(kSwitchDuration, [content] { content->layoutIfNeeded(); });
    } else {
        content->layoutIfNeeded();
    }
}

// Fills in the texts, picture and progress only; the check mark and the edit position stay as they
// are.
void QVEditableTableCell::showItem(const QVEditableItemType& item) {
    if (auto label = titleLabel.lock()) {
        label->setText(item.itemTitle());
    }
    if (auto badge = categoryView.lock()) {
        // A category never unhides the badge here; only reuse shows it again.
        auto category = item.itemCategory();
        if (!category || category->empty()) {
            badge->setHidden(true);
        }
        // With no category the old text stays in the hidden badge; an empty category hides the
        // badge and clears the text too.
        if (category) {
            badge->setCategory(*category);
        }
    }
    if (auto label = descriptionLabel.lock()) {
        label->setText(item.itemDescription().value_or(""));
    }
    if (auto label = leftTextLabel.lock()) {
        label->setText(item.itemLeftText().value_or(""));
    }
    if (auto label = rightTextLabel.lock()) {
        label->setText(item.itemRightText().value_or(""));
    }
    if (auto poster = posterImageView.lock()) {
        // An empty address also stops a load still running for the previous record.
        auto address = item.itemImageUrl();
        // A missing address passes no placeholder, while an empty one that is present still passes
        // the placeholder picture.
        WebImageLoader::sharedLoader()->setImageWithURL(
            poster, address.value_or(""), address ? UIImage::imageNamed(kPlaceholderImageName) : nullptr);
    }
    if (auto bar = progressView.lock()) {
        if (auto progress = item.itemProgress()) {
            bar->setProgress(static_cast<float>(*progress));
        } else {
            // Without a fraction the bar keeps its old value but is hidden, until prepareForReuse
            // shows it again.
            bar->setHidden(true);
        }
    }
}

// Undoes what switchEditing and showItem leave behind. The poster goes back to its normal position
// even if the list is still editing, so such a list must call switchEditing again for a reused
// cell.
void QVEditableTableCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    if (auto constraint = imageXConstraint.lock()) {
        constraint->setConstant(kNormalImageX);
    }
    if (auto button = selectButton.lock()) {
        button->setSelected(false);
    }
    // Shown by default for the next record; showItem hides it again if that record has no
    // progress.
    if (auto bar = progressView.lock()) {
        bar->setHidden(false);
    }
    if (auto badge = categoryView.lock()) {
        badge->setHidden(false);
    }
}
