#include "App/View/MBProgressHUD+QV.h"

#include "platform/uikit/UIFont.h"

namespace {

// The topmost toast among the view's direct subviews, or a new text-only one added to the view.
MBProgressHUDPtr toastFor(const std::shared_ptr<UIView>& view) {
    if (auto existing = MBProgressHUD::HUDForView(view)) {
        return existing;
    }
    auto hud = std::make_shared<MBProgressHUD>(view);
    hud->setMode(MBProgressHUDMode::Text);
    hud->setUserInteractionEnabled(false);
    hud->removeFromSuperViewOnHide = true;
    view->addSubview(hud);
    return hud;
}

}  // namespace

void showToastMessage(const std::string& message, const std::shared_ptr<UIView>& view, double interval) {
    if (!view) {
        return;
    }
    auto hud = toastFor(view);
    hud->label()->setText(message);
    hud->show(true);
    hud->hide(true, interval);
}

void showDetailToastMessage(const std::string& message, const std::string& detail,
                            const std::shared_ptr<UIView>& view, double interval) {
    if (!view) {
        return;
    }
    auto hud = toastFor(view);
    hud->label()->setFont(UIFont::systemFontOfSize(16));
    hud->detailsLabel()->setFont(UIFont::systemFontOfSize(16));
    hud->label()->setText(message);
    hud->detailsLabel()->setText(detail);
    hud->show(true);
    hud->hide(true, interval);
}
