#include "platform/uikit/UITableViewHeaderFooterView.h"

namespace {
constexpr double kMargin = 15;
}

UITableViewHeaderFooterView::UITableViewHeaderFooterView(std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 28)),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<UIView>(CGRectMake(0, 0, 320, 28))) {
    contentView_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
}

void UITableViewHeaderFooterView::attachContentView() {
    if (contentView_->superview() || weak_from_this().expired()) {
        return;
    }
    contentView_->setFrame(bounds());
    bool hasBackground = backgroundView_ && backgroundView_->superview().get() == this;
    insertSubview(contentView_, hasBackground ? 1 : 0);
}

const std::shared_ptr<UIView>& UITableViewHeaderFooterView::contentView() {
    attachContentView();
    return contentView_;
}

const UILabelPtr& UITableViewHeaderFooterView::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        textLabel_->setFont(UIFont::systemFontOfSize(14));
        textLabel_->setTextColor(UIColor::colorWithWhite(0.43, 1));
        contentView()->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

void UITableViewHeaderFooterView::setBackgroundView(UIViewPtr view) {
    if (backgroundView_) {
        backgroundView_->removeFromSuperview();
    }
    backgroundView_ = std::move(view);
    if (backgroundView_ && !weak_from_this().expired()) {
        backgroundView_->setFrame(bounds());
        insertSubview(backgroundView_, 0);
    }
}

void UITableViewHeaderFooterView::setFrame(const CGRect& frame) {
    UIView::setFrame(frame);
    contentView_->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
}

void UITableViewHeaderFooterView::willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) {
    UIView::willMoveToSuperview(newSuperview);
    if (backgroundView_ && !backgroundView_->superview()) {
        backgroundView_->setFrame(bounds());
        insertSubview(backgroundView_, 0);
    }
    attachContentView();
}

std::shared_ptr<UIView> UITableViewHeaderFooterView::hitTest(const CGPoint& point) {
    attachContentView();
    return UIView::hitTest(point);
}

void UITableViewHeaderFooterView::layoutSubviews() {
    attachContentView();
    contentView_->setFrame(bounds());
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
    }
    if (textLabel_) {
        CGSize size = bounds().size;
        textLabel_->setFrame(CGRectMake(kMargin, 0, std::max(0.0, size.width - 2 * kMargin), size.height));
    }
}
