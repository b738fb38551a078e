#include "Scenes/Share/QVShareContainerView.h"

void QVShareContainerView::shareShow(const UIViewPtr& view, bool) {
    if (!view) {
        return;
    }
    auto bounds = view->bounds();
    auto own = frame();
    setFrame(CGRect{0, bounds.size.height - own.size.height, bounds.size.width, own.size.height});
    view->addSubview(shared_from_this());
}

void QVShareContainerView::chooseItem(int shareType) {
    removeFromSuperview();
    if (auto listener = collDataDelegate ? collDataDelegate->delegate.lock() : nullptr) {
        listener->chooseSharePlatform(shareType);
    }
}
