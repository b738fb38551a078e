/*
 * Holds a content view that is built with the effect view but joins its subviews later, at the
 * first layout or request after a shared pointer owns the view.
 */
#include "platform/uikit/UIVisualEffectView.h"

UIVisualEffectView::UIVisualEffectView(std::shared_ptr<UIBlurEffect> effect, CGRect frame)
    : UIView(frame),
      effect(std::move(effect)),
      contentView_(std::make_shared<UIView>(CGRect{{0, 0}, frame.size})) {
    contentView_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
}

const std::shared_ptr<UIView>& UIVisualEffectView::contentView() {
    // In the constructor weak_from_this is still expired, so attaching waits; a later call finds
    // the superview set and leaves the frame alone.
    if (!contentView_->superview() && !weak_from_this().expired()) {
        contentView_->setFrame(bounds());
        addSubview(contentView_);
    }
    return contentView_;
}

void UIVisualEffectView::layoutSubviews() {
    contentView();
}

std::string UIVisualEffectView::debugState() const {
    return effect ? "blur=" + std::to_string(static_cast<int>(effect->style())) : "";
}
