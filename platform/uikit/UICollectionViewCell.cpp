/*
 * Builds the subview stack of a collection cell and keeps it matched to the cell's size and state.
 * The public entry points lead to two private helpers: one joins the background and content view,
 * the other adds or removes the selected background as the flags change. Joining needs the cell to
 * be owned by a shared pointer, so it is tried again at each later use and does nothing once done.
 */
#include "platform/uikit/UICollectionViewCell.h"

#include "platform/uikit/FillingView.h"

UICollectionViewCell::UICollectionViewCell(CGRect frame)
    : UICollectionReusableView(frame),
      contentView_(std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height))) {
    contentView_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
}

// Background, selected background and content, back to front; each joins once the cell can be a parent.
void UICollectionViewCell::attachSubviews() {
    // In the constructor, or for a cell not held by a shared pointer, there is no owner to hand
    // out as parent, so joining waits for a later call.
    if (weak_from_this().expired()) {
        return;
    }
    if (backgroundView_ && backgroundView_->superview().get() != this) {
        backgroundView_->setFrame(bounds());
        insertSubview(backgroundView_, 0);
    }
    if (!contentView_->superview()) {
        contentView_->setFrame(bounds());
        addSubview(contentView_);
    }
    // Comes last because the selected background is placed relative to the content view, which has
    // to be a subview by then.
    showSelectionBackground();
}

const std::shared_ptr<UIView>& UICollectionViewCell::contentView() {
    attachSubviews();
    return contentView_;
}

void UICollectionViewCell::setBackgroundView(UIViewPtr view) {
    replaceFillingView(backgroundView_, std::move(view));
    attachSubviews();
}

void UICollectionViewCell::setSelectedBackgroundView(UIViewPtr view) {
    replaceFillingView(selectedBackgroundView_, std::move(view));
    showSelectionBackground();
}

void UICollectionViewCell::showSelectionBackground() {
    if (!selectedBackgroundView_) {
        return;
    }
    // Either flag is enough, so ending a highlight on a selected cell leaves the selected
    // background in place.
    bool show = selected_ || highlighted_;
    if (!show) {
        selectedBackgroundView_->removeFromSuperview();
        return;
    }
    if (selectedBackgroundView_->superview().get() == this || weak_from_this().expired()) {
        return;
    }
    selectedBackgroundView_->setFrame(bounds());
    insertSubviewBelow(selectedBackgroundView_, contentView_);
}

void UICollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    showSelectionBackground();
}

void UICollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    showSelectionBackground();
}

void UICollectionViewCell::prepareForReuse() {
    // Both resets go through the virtual setters, so a subclass that overrides them also sees the
    // state cleared.
    setHighlighted(false);
    setSelected(false);
}

void UICollectionViewCell::setFrame(const CGRect& frame) {
    UICollectionReusableView::setFrame(frame);
    // The content view lives in the cell's own coordinates, so the origin is dropped: a cell at
    // (10, 20) sized 100 by 50 gives it (0, 0, 100, 50).
    contentView_->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
}

void UICollectionViewCell::willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) {
    UICollectionReusableView::willMoveToSuperview(newSuperview);
    attachSubviews();
}

std::shared_ptr<UIView> UICollectionViewCell::hitTest(const CGPoint& point) {
    attachSubviews();
    return UICollectionReusableView::hitTest(point);
}

void UICollectionViewCell::layoutSubviews() {
    attachSubviews();
    // Both backgrounds may be null. A selected background that is currently detached is resized
    // too.
    for (const auto& view : {contentView_, backgroundView_, selectedBackgroundView_}) {
        if (view) {
            view->setFrame(bounds());
        }
    }
}
