#include "platform/uikit/UIAlertView.h"

#include "platform/uikit/AlertRegistry.h"

void UIAlertViewDelegate::alertViewCancel(UIAlertView& alertView) {
    if (alertView.cancelButtonIndex() >= 0) {
        clickedButtonAtIndex(alertView, alertView.cancelButtonIndex());
    }
}

UIAlertView::UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         const std::vector<std::string>& otherButtonTitles)
    : title(std::move(title)), message(std::move(message)), delegate(std::move(delegate)) {
    if (cancelButtonTitle) {
        cancelButtonIndex_ = addButtonWithTitle(*cancelButtonTitle);
    }
    for (const auto& other : otherButtonTitles) {
        addButtonWithTitle(other);
    }
}

long UIAlertView::addButtonWithTitle(const std::string& buttonTitle) {
    buttons_.push_back(buttonTitle);
    return static_cast<long>(buttons_.size()) - 1;
}

std::string UIAlertView::buttonTitleAtIndex(long index) const {
    if (index < 0 || index >= numberOfButtons()) {
        return {};
    }
    return buttons_[index];
}

long UIAlertView::firstOtherButtonIndex() const {
    long first = cancelButtonIndex_ == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

void UIAlertView::show() {
    if (visible_) {
        return;
    }
    visible_ = true;
    AlertRegistry::track(std::static_pointer_cast<UIAlertView>(shared_from_this()), true);
}

void UIAlertView::dismissWithClickedButtonIndex(long index, bool animated) {
    (void)index;
    (void)animated;
    if (!visible_) {
        return;
    }
    visible_ = false;
    auto keepAlive = shared_from_this();
    AlertRegistry::untrack(this);
}

void UIAlertView::cancel() {
    if (!visible_) {
        return;
    }
    auto keepAlive = std::static_pointer_cast<UIAlertView>(shared_from_this());
    dismissWithClickedButtonIndex(cancelButtonIndex_, false);
    if (auto listener = delegate.lock()) {
        listener->alertViewCancel(*this);
    }
}

bool UIAlertView::pressAlertButton(size_t index) {
    if (!visible_ || index >= buttons_.size()) {
        return false;
    }
    auto keepAlive = std::static_pointer_cast<UIAlertView>(shared_from_this());
    if (auto listener = delegate.lock()) {
        listener->clickedButtonAtIndex(*this, static_cast<long>(index));
    }
    dismissWithClickedButtonIndex(static_cast<long>(index), true);
    return true;
}
