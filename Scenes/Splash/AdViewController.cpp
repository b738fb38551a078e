#include "Scenes/Splash/AdViewController.h"

#include "App/AppDelegate.h"
#include "App/QVRevealViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

void AdViewController::viewDidLoad() {
    auto label = std::make_shared<UILabel>(view()->bounds());
    label->setText("Palvue");
    label->textAlignment = NSTextAlignment::Center;
    view()->addSubview(label);
}

void AdViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (timer_ || closed_) {
        return;
    }
    std::weak_ptr<AdViewController> weak = std::static_pointer_cast<AdViewController>(shared_from_this());
    timer_ = RunLoop::main().performAfter(kShowSeconds, [weak] {
        if (auto self = weak.lock()) {
            self->closeLaunchView();
        }
    });
}

void AdViewController::closeLaunchView() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (timer_) {
        timer_->invalidate();
    }
    auto delegate = AppDelegate::shared();
    auto window = delegate ? delegate->window : nullptr;
    if (!delegate || !window) {
        return;
    }
    auto transition = CATransition::animation();
    transition->type = kCATransitionFade;
    transition->duration = kFadeSeconds;
    transition->timingFunction = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    // The window lets go of this screen now; the fade keeps it until the shortcut has been handed on.
    auto self = std::static_pointer_cast<AdViewController>(shared_from_this());
    auto* raw = transition.get();
    transition->completion = [self, raw](bool finished) { self->animationDidStop(*raw, finished); };
    window->layer()->addAnimation(transition, kCATransition);
    window->setRootViewController(delegate->reveal());
    AppDelegate::trace("start screen closed, side-menu container is the root");
    delegate->processOpenURL();
}

void AdViewController::animationDidStop(CAAnimation&, bool) {
    auto delegate = AppDelegate::shared();
    if (!delegate || !delegate->shortcutItem) {
        return;
    }
    auto item = *delegate->shortcutItem;
    delegate->performActionForShortcutItem(item);
}
