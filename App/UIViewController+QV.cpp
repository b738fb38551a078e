#include "App/UIViewController+QV.h"

#include "App/View/MBProgressHUD+QV.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Slides the window's content like a navigation push, from `subtype`'s side, just before a screen is
// presented or dismissed without animation.
void addWindowTransition(UIViewController& controller, const std::string& subtype) {
    if (!controller.isViewLoaded()) {
        return;
    }
    if (auto window = controller.view()->window()) {
        auto transition = CATransition::animation();
        transition->type = kCATransitionPush;
        transition->subtype = subtype;
        transition->duration = 0.3;
        transition->timingFunction =
            CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
        window->layer()->addAnimation(transition, kCATransition);
    }
}

}  // namespace

void presentFromRight(const UIViewControllerPtr& presenter, const UIViewControllerPtr& controller) {
    DispatchQueue::main().async([presenter, controller] {
        if (presenter) {
            presenter->presentViewController(controller, true);
        }
    });
}

void dismissFromLeft(const UIViewControllerPtr& controller) {
    DispatchQueue::main().async([controller] {
        if (controller) {
            controller->dismissViewControllerAnimated(true);
        }
    });
}

void pushModalViewController(const UIViewControllerPtr& presenter, const UIViewControllerPtr& controller) {
    if (!presenter) {
        return;
    }
    addWindowTransition(*presenter, kCATransitionFromRight);
    presenter->presentViewController(controller, false);
}

void popModelViewController(const UIViewControllerPtr& controller) {
    if (!controller || !controller->presentingViewController()) {
        return;
    }
    addWindowTransition(*controller, kCATransitionFromLeft);
    controller->dismissViewControllerAnimated(false);
}

void showSmallAvailableSpaceMessage(const UIViewControllerPtr& controller) {
    std::weak_ptr<UIViewController> weak = controller;
    DispatchQueue::main().async([weak] {
        if (auto strong = weak.lock()) {
            showDetailToastMessage("内存不足", "释放更多空间试试", strong->view(), 2);
        }
    });
}

QVNetworkErrorType networkErrorTypeFor(const Error& error, long networkStatus) {
    if (networkStatus == NotReachable) {
        return QVNetworkErrorType::Not;
    }
    if (error.is(URLErrorDomain, URLErrorTimedOut)) {
        return QVNetworkErrorType::Timeout;
    }
    return QVNetworkErrorType::Error;
}

QVNetworkErrorViewPtr createErrorView(UIViewController& controller, const std::shared_ptr<Error>& error) {
    if (!error) {
        return nullptr;
    }
    auto view = QVNetworkErrorView::create(controller.view()->bounds());
    long status = Reachability::reachabilityForInternetConnection()->currentReachabilityStatus();
    view->setNetworkType(networkErrorTypeFor(*error, status));
    return view;
}
