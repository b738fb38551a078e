#include "platform/uikit/UIImageView.h"

#include "platform/foundation/RunLoop.h"

UIImageView::UIImageView(CGRect frame) : UIView(frame) {
    setUserInteractionEnabled(false);
}

UIImageView::UIImageView(UIImagePtr image) : UIView(CGRectMake(0, 0, 0, 0)) {
    setUserInteractionEnabled(false);
    if (image) {
        setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
    }
    image_ = std::move(image);
}

UIImageView::~UIImageView() {
    if (frameTimer_) {
        frameTimer_->invalidate();
    }
}

std::string UIImageView::debugText() const {
    UIImagePtr shown = displayedImage();
    return shown ? shown->name() : std::string();
}

void UIImageView::setImage(UIImagePtr image) {
    image_ = std::move(image);
    invalidateIntrinsicContentSize();
}

UIImagePtr UIImageView::displayedImage() const {
    if (animating_ && !animationImages.empty()) {
        return animationImages[frameIndex_ % animationImages.size()];
    }
    if (highlighted_ && highlightedImage_) {
        return highlightedImage_;
    }
    return image_;
}

void UIImageView::startAnimating() {
    if (animationImages.empty() || animating_) {
        return;
    }
    animating_ = true;
    frameIndex_ = 0;
    cyclesDone_ = 0;
    double duration = animationDuration > 0 ? animationDuration : animationImages.size() / 30.0;
    double step = duration / animationImages.size();
    std::weak_ptr<UIView> weakSelf = shared_from_this();
    frameTimer_ = RunLoop::main().scheduleTimer(step, true, [weakSelf](Timer& timer) {
        auto self = std::static_pointer_cast<UIImageView>(weakSelf.lock());
        if (!self) {
            timer.invalidate();
            return;
        }
        if (++self->frameIndex_ >= self->animationImages.size()) {
            self->frameIndex_ = 0;
            ++self->cyclesDone_;
            if (self->animationRepeatCount > 0 && self->cyclesDone_ >= self->animationRepeatCount) {
                self->stopAnimating();
            }
        }
    });
}

void UIImageView::stopAnimating() {
    animating_ = false;
    if (frameTimer_) {
        frameTimer_->invalidate();
        frameTimer_.reset();
    }
}

CGSize UIImageView::intrinsicContentSize() const {
    UIImagePtr shown = image_;
    if (!shown) {
        return {0, 0};
    }
    return shown->size();
}
