/*
 * Keeps a button's per-state titles, colours and images in maps, and copies what the present state
 * calls for into one label and one image view. Setters and state changes go through refresh, which
 * runs syncContent and asks for layout. Layout then measures the label and image, places them side
 * by side in the content rectangle, and shifts each by its own insets. Measuring reads the label
 * itself, so the content has to be synced before sizes are taken.
 */
#include "platform/uikit/UIButton.h"

#include <algorithm>

#include "platform/uikit/ControlStateValues.h"

UIButton::UIButton(CGRect frame)
    : UIControl(frame),
      titleLabel_(std::make_shared<UILabel>()),
      imageView_(std::make_shared<UIImageView>()) {
    // Label and colour map are set by hand because refresh is not run here: nothing owns the
    // button during construction, so it could not take subviews yet.
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    titleColors_[UIControlStateNormal] = UIColor::whiteColor();
    titleLabel_->setTextColor(UIColor::whiteColor());
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto button = std::make_shared<UIButton>();
    button->type_ = type;
    if (type == UIButtonType::System) {
        // The system button's tint blue.
        button->titleColors_[UIControlStateNormal] = UIColor::colorWithRed(0, 122 / 255.0, 1, 1);
    }
    // Runs once make_shared owns the button, and carries a System button's blue from the colour
    // map into the label, which the constructor left white.
    button->refresh();
    return button;
}

void UIButton::setTitle(const std::string& title, unsigned state) {
    titles_[state] = title;
    refresh();
}

std::string UIButton::titleForState(unsigned state) const {
    return valueForControlState(titles_, state);
}

void UIButton::setAttributedTitle(const std::optional<NSAttributedString>& title, unsigned state) {
    if (title) {
        attributedTitles_[state] = *title;
    } else {
        // Erasing, rather than storing an empty value, lets the lookup fall back to the normal
        // state's attributed title, or syncContent to the plain one.
        attributedTitles_.erase(state);
    }
    refresh();
}

std::optional<NSAttributedString> UIButton::attributedTitleForState(unsigned state) const {
    const auto* title = findForControlState(attributedTitles_, state);
    if (!title) {
        return std::nullopt;
    }
    return *title;
}

void UIButton::setTitleColor(UIColorPtr color, unsigned state) {
    titleColors_[state] = std::move(color);
    refresh();
}

UIColorPtr UIButton::titleColorForState(unsigned state) const {
    return valueForControlState(titleColors_, state);
}

void UIButton::setImage(UIImagePtr image, unsigned state) {
    images_[state] = std::move(image);
    refresh();
}

UIImagePtr UIButton::imageForState(unsigned state) const {
    return valueForControlState(images_, state);
}

void UIButton::setBackgroundImage(UIImagePtr image, unsigned state) {
    backgroundImages_[state] = std::move(image);
    refresh();
}

UIImagePtr UIButton::backgroundImageForState(unsigned state) const {
    return valueForControlState(backgroundImages_, state);
}

const UILabelPtr& UIButton::titleLabel() {
    // Syncing first gives the caller a label with the present state's content, even before any
    // layout pass.
    syncContent();
    return titleLabel_;
}

const UIImageViewPtr& UIButton::imageView() {
    syncContent();
    return imageView_;
}

void UIButton::setContentEdgeInsets(const UIEdgeInsets& insets) {
    contentEdgeInsets_ = insets;
    // Content insets are part of intrinsicContentSize, so that must be invalidated; title and
    // image insets are not counted there and need only a new layout.
    invalidateIntrinsicContentSize();
}

void UIButton::setTitleEdgeInsets(const UIEdgeInsets& insets) {
    titleEdgeInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(const UIEdgeInsets& insets) {
    imageEdgeInsets_ = insets;
    setNeedsLayout();
}

// The maps are looked up by state, so a change of state can swap title, colour and image at once.
void UIButton::stateDidChange() {
    refresh();
}

void UIButton::refresh() {
    syncContent();
    setNeedsLayout();
}

void UIButton::syncContent() {
    // An attributed title wins over a plain one and keeps its own colours: the state's title
    // colour is applied only in the plain branch.
    auto attributed = attributedTitleForState(state());
    if (attributed) {
        if (shownAttributedTitle_ != attributed) {
            titleLabel_->setAttributedText(*attributed);
            shownAttributedTitle_ = attributed;
        }
    } else {
        // shownAttributedTitle_ remembers what the label was last given. While it is set, the
        // plain text is written even if the characters are equal, so the attributed styling does
        // not stay behind.
        if (shownAttributedTitle_ || titleLabel_->text() != currentTitle()) {
            titleLabel_->setText(currentTitle());
            shownAttributedTitle_.reset();
        }
        titleLabel_->setTextColor(currentTitleColor());
    }
    if (imageView_->image() != currentImage()) {
        imageView_->setImage(currentImage());
    }
    // Subviews need the button to be owned already; until then layout adds them.
    if (weak_from_this().expired()) {
        return;
    }
    // Each view joins the button when it first has something to show, and is not taken out here if
    // it becomes empty later. The image goes in at index 0, behind the title.
    if (!titleLabel_->text().empty() && !titleLabel_->superview()) {
        addSubview(titleLabel_);
    }
    if (imageView_->image() && !imageView_->superview()) {
        insertSubview(imageView_, 0);
    }
}

CGSize UIButton::titleSize(double width) const {
    if (titleLabel_->text().empty()) {
        return {0, 0};
    }
    CGSize size = titleLabel_->sizeThatFits({0, 0});
    // A negative width means no limit, as intrinsicContentSize asks for with -1. Otherwise only
    // the width is cut: a label 80 wide given 50 reports 50 with its height unchanged.
    if (width >= 0) {
        size.width = std::min(size.width, width);
    }
    return size;
}

CGSize UIButton::imageSize() const {
    auto image = currentImage();
    return image ? image->size() : CGSize{0, 0};
}

CGRect UIButton::contentRectForBounds(const CGRect& bounds) const {
    return UIEdgeInsetsInsetRect(bounds, contentEdgeInsets_);
}

void UIButton::place(const CGRect& content, CGRect* imageRect, CGRect* titleRect) const {
    // An image larger than the content is shrunk to it, as the phone does, rather than standing out of it.
    CGSize image = imageSize();
    image.width = std::min(image.width, std::max(0.0, content.size.width));
    image.height = std::min(image.height, std::max(0.0, content.size.height));
    // The image takes its width first and the title gets the rest: with content 60 wide and an
    // image of 20, the title has at most 40.
    CGSize title = titleSize(std::max(0.0, content.size.width - image.width));
    double total = image.width + title.width;
    double x = CGRectGetMinX(content);
    // For content from 0 to 100, an image 20 wide and a title 50 wide, total is 70: Center starts
    // at 15, Right at 30 and Left at 0, with the title 20 further on each time.
    switch (contentHorizontalAlignment) {
        case UIControlContentHorizontalAlignment::Center:
            x += (content.size.width - total) / 2;
            break;
        case UIControlContentHorizontalAlignment::Right:
            x = CGRectGetMaxX(content) - total;
            break;
        case UIControlContentHorizontalAlignment::Left:
            break;
        case UIControlContentHorizontalAlignment::Fill:
            // Only the title is stretched, to 80 in that example; the image keeps its width.
            title.width = std::max(0.0, content.size.width - image.width);
            break;
    }
    // Gives the top edge and height for one element, so image and title are aligned vertically
    // each on its own. Fill alone changes the height. An element taller than the content is not
    // shrunk here, and when centred stands out equally above and below.
    auto vertical = [this, &content](double height) -> std::pair<double, double> {
        switch (contentVerticalAlignment) {
            case UIControlContentVerticalAlignment::Top:
                return {CGRectGetMinY(content), height};
            case UIControlContentVerticalAlignment::Bottom:
                return {CGRectGetMaxY(content) - height, height};
            case UIControlContentVerticalAlignment::Fill:
                return {CGRectGetMinY(content), content.size.height};
            case UIControlContentVerticalAlignment::Center:
                break;
        }
        return {CGRectGetMinY(content) + (content.size.height - height) / 2, height};
    };
    auto [imageY, imageHeight] = vertical(image.height);
    auto [titleY, titleHeight] = vertical(title.height);
    *imageRect = CGRectMake(x, imageY, image.width, imageHeight);
    *titleRect = CGRectMake(x + image.width, titleY, title.width, titleHeight);
}

namespace {
// Insets move an element as on the phone: by their difference for centred content, by the near one for left
// or right aligned content; and the element stays inside the room its own insets leave, so the far inset
// moves it too where it would start outside (a right-aligned image with a wide left inset stands at that
// inset, clear of the title). Filled content spans the room and is only moved.
CGRect shifted(const CGRect& rect, const CGRect& content, const UIEdgeInsets& insets,
               UIControlContentHorizontalAlignment horizontal, UIControlContentVerticalAlignment vertical) {
    // A centred title with a left inset of 10 and a right inset of 0 moves by 5, half the
    // difference.
    double dx = (insets.left - insets.right) / 2;
    if (horizontal == UIControlContentHorizontalAlignment::Left) {
        dx = insets.left;
    } else if (horizontal == UIControlContentHorizontalAlignment::Right) {
        dx = -insets.right;
    }
    double dy = (insets.top - insets.bottom) / 2;
    if (vertical == UIControlContentVerticalAlignment::Top) {
        dy = insets.top;
    } else if (vertical == UIControlContentVerticalAlignment::Bottom) {
        dy = -insets.bottom;
    }
    CGRect moved = CGRectOffset(rect, dx, dy);
    if (horizontal == UIControlContentHorizontalAlignment::Fill) {
        return moved;
    }
    double first = CGRectGetMinX(content) + insets.left;
    double last = CGRectGetMaxX(content) - insets.right - moved.size.width;
    // The outer max makes the left inset win when the room is too narrow. With content from 0 to
    // 100, a left inset of 60 and an element 50 wide, last is 50 and first is 60, so it starts at
    // 60. There is no such limit vertically.
    moved.origin.x = std::max(first, std::min(moved.origin.x, last));
    return moved;
}
}  // namespace

// Both rectangles are worked out afresh and one is dropped. This and imageRectForContentRect do
// not call each other, so overriding one leaves the other's result as it was.
CGRect UIButton::titleRectForContentRect(const CGRect& contentRect) const {
    CGRect image, title;
    place(contentRect, &image, &title);
    return shifted(title, contentRect, titleEdgeInsets_, contentHorizontalAlignment,
                   contentVerticalAlignment);
}

CGRect UIButton::imageRectForContentRect(const CGRect& contentRect) const {
    CGRect image, title;
    place(contentRect, &image, &title);
    return shifted(image, contentRect, imageEdgeInsets_, contentHorizontalAlignment,
                   contentVerticalAlignment);
}

void UIButton::layoutSubviews() {
    syncContent();
    CGRect content = contentRectForBounds(bounds());
    // The frames come from the virtual hooks, so a subclass can move title or image without
    // overriding layout.
    titleLabel_->setFrame(titleRectForContentRect(content));
    imageView_->setFrame(imageRectForContentRect(content));
}

CGSize UIButton::intrinsicContentSize() const {
    CGSize image = imageSize();
    // An image of 20 by 20, a title of 50 by 18 and content insets of 8 on every side give 86 by
    // 36: widths add up, while the taller of the two sets the height.
    CGSize title = titleSize(-1);
    return {image.width + title.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
            std::max(image.height, title.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
}

CGSize UIButton::sizeThatFits(const CGSize& size) const {
    (void)size;
    return intrinsicContentSize();
}

std::shared_ptr<UIView> UIButton::hitTest(const CGPoint& point) {
    // The title or image view may not have been added yet, so the content is synced before the
    // subviews are searched.
    syncContent();
    return UIControl::hitTest(point);
}
