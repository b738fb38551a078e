#include "App/UIViewController+QV.h"

#include "App/GlobalSingleton.h"
#include "App/QVShellRegistry.h"
#include "App/View/MBProgressHUD+QV.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIAlertController.h"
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

void showStopAllMessage(const UIViewControllerPtr& controller) {
    long status = GlobalSingleton::shared()->networkStatusValue();
    auto& hasAutoPaused = QVShellRegistry::shared().hasAutoPausedDownload;
    if (status == NotReachable && hasAutoPaused && hasAutoPaused()) {
        std::weak_ptr<UIViewController> weak = controller;
        DispatchQueue::main().async([weak] {
            if (auto strong = weak.lock()) {
                showToastMessage("网络不能用鸟，请检查网络设置", strong->view(), 2);
            }
        });
        return;
    }
    status = GlobalSingleton::shared()->networkStatusValue();
    if (status == ReachableViaWWAN) {
        showContinueDownloadTip(controller);
    } else if (status == ReachableViaWiFi && controller) {
        controller->dismissViewControllerAnimated(true);
    }
}

void showContinueDownloadTip(const UIViewControllerPtr&) {
    std::string title = "当前网络为" + GlobalSingleton::mobileStatus() + "，是否继续缓存?";
    if (auto& stop = QVShellRegistry::shared().stopDownloads) {
        stop(true);
    }
    auto alert = UIAlertController::alertControllerWithTitle(title, "", UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel));
    alert->addAction(UIAlertAction::actionWithTitle("继续", UIAlertActionStyle::Default, [](UIAlertAction&) {
        auto& registry = QVShellRegistry::shared();
        if (registry.allowCellularDownloads) {
            registry.allowCellularDownloads();
        }
        if (registry.resumeAutoPausedDownloads) {
            registry.resumeAutoPausedDownloads();
        }
    }));
    auto window = UIWindow::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (root) {
        root->presentViewController(alert, true);
    }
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
    view->setNetworkType(networkErrorTypeFor(*error, GlobalSingleton::shared()->networkStatusValue()));
    return view;
}
