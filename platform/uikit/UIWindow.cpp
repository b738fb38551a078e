#include "platform/uikit/UIWindow.h"

namespace {
std::weak_ptr<UIWindow>& currentKeyWindow() {
    static std::weak_ptr<UIWindow> window;
    return window;
}
}  // namespace

void UIWindow::makeKeyWindow() {
    if (auto previous = currentKeyWindow().lock()) {
        previous->key_ = false;
    }
    key_ = true;
    currentKeyWindow() = std::static_pointer_cast<UIWindow>(shared_from_this());
}

void UIWindow::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}

std::shared_ptr<UIWindow> UIWindow::keyWindow() {
    return currentKeyWindow().lock();
}
