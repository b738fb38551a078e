/*
 * Keeps a navigation controller lying over the side menu and slides it sideways to uncover or
 * cover that menu. Swapping pages wraps the new page in a fresh navigation controller, takes the
 * old one out and makes a new pair of drags. Both drags end in moveContent, which follows the
 * finger and on release hands over to the opening or the closing animation. Two flags link these
 * steps: showingMenu says the menu has been prepared under the page, menuShowed says where a
 * released drag settles. An instance must be owned by a shared_ptr, since the callbacks take their
 * weak references from shared_from_this.
 */
#include "App/QVRevealViewController.h"

#include "App/QVShellRegistry.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScreenEdgePanGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"

std::shared_ptr<QVRevealViewController> QVRevealViewController::initWithDefaultViewController(
    const UIViewControllerPtr& page, const UIViewControllerPtr& menu) {
    auto reveal = std::make_shared<QVRevealViewController>();
    reveal->defaultViewController = page;
    reveal->menuViewController = menu;
    if (menu) {
        if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(menu->view())) {
            // UIKit answers a tap on the status bar only when a single scroll view on screen
            // accepts it, so the covered menu gives up its claim. getMenuView takes the claim back
            // and resetMainView drops it again.
            scroll->scrollsToTop = false;
        }
    }
    return reveal;
}

QVRevealViewController::~QVRevealViewController() {
    auto& center = NotificationCenter::defaultCenter();
    // A token of 0 means viewDidLoad never ran and nothing was registered.
    if (beganToken_ != 0) {
        center.removeObserver(beganToken_);
    }
    if (endedToken_ != 0) {
        center.removeObserver(endedToken_);
    }
}

std::shared_ptr<UINavigationController> QVRevealViewController::navigationControllerForViewController(
    const UIViewControllerPtr& page) {
    auto navigation = UINavigationController::create(page);
    navigation->loadViewIfNeeded();
    navigation->navigationBar()->titleTextAttributes.foregroundColor = UIColor::colorWithHexString("#444444");
    navigation->navigationBar()->titleTextAttributes.font = UIFont::systemFontOfSize(18);
    return navigation;
}

void QVRevealViewController::viewDidLoad() {
    if (menuViewController) {
        // The menu goes in before any content, so the content added after it lies on top.
        auto menuView = menuViewController->view();
        menuView->setFrame({0, 0, menuWidth, view()->bounds().size.height});
        view()->addSubview(menuView);
        addChildViewController(menuViewController);
    }
    if (defaultViewController) {
        showViewController(defaultViewController);
        defaultViewController.reset();
    }
    // The notification center holds these closures until the destructor removes them; a strong
    // reference here would keep the container alive and the destructor from running.
    std::weak_ptr<QVRevealViewController> weak =
        std::static_pointer_cast<QVRevealViewController>(shared_from_this());
    auto& center = NotificationCenter::defaultCenter();
    beganToken_ =
        center.addObserverForName(QVSwipeCellEditingBeganNotification, {}, [weak](const Notification&) {
            // With the menu open the page drag stays on, because it is one of the ways to pull the
            // page back.
            if (auto self = weak.lock(); self && self->pan && !self->showingMenu) {
                self->pan->enabled = false;
            }
        });
    endedToken_ =
        center.addObserverForName(QVSwipeCellEditingEndedNotification, {}, [weak](const Notification&) {
            if (auto self = weak.lock(); self && self->pan) {
                self->pan->enabled = true;
            }
        });
}

void QVRevealViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (didAppearHandler) {
        didAppearHandler();
    }
}

// Reads the stack at the moment of the call, so the answer changes after a push, a pop or a swap
// of contentViewController. An empty stack gives the navigation controller's own view, and no
// content at all gives null.
UIViewPtr QVRevealViewController::getGestureAttachedView() const {
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(contentViewController)) {
        auto top = navigation->topViewController();
        return top ? top->view() : navigation->view();
    }
    return contentViewController ? contentViewController->view() : nullptr;
}

void QVRevealViewController::showViewController(const UIViewControllerPtr& page) {
    auto navigation = navigationControllerForViewController(page);
    // While the container is on screen its content pages come and go with their appearance calls; before
    // that, the container's own appearance reaches the content it holds by then.
    bool onScreen = isVisible();
    if (contentViewController) {
        // The new content takes over the old one's place, even a displaced one: swapped while the
        // menu is open at x = 255, it also starts at 255 and can then be slid shut.
        navigation->view()->setFrame(contentViewController->view()->frame());
        // This must run while contentViewController is still the old one. It strips the whole
        // recognizer list of the old top page, so a page shown again later does not collect a
        // second pair of drags. The list is a copy, which lets the loop remove entries while it
        // walks.
        if (auto oldPage = getGestureAttachedView()) {
            auto recognizers = oldPage->gestureRecognizers();
            for (auto& recognizer : recognizers) {
                oldPage->removeGestureRecognizer(recognizer);
            }
        }
        // The edge drag of a channel of paged feeds lies on its first feed, which may be shown again.
        if (auto edgeView = edgePan ? edgePan->view() : nullptr) {
            edgeView->removeGestureRecognizer(edgePan);
        }
        // UIKit's order for taking a child out: announce the move, remove the view between the two
        // appearance calls, then cut the parent link.
        contentViewController->willMoveToParentViewController(nullptr);
        if (onScreen) {
            contentViewController->beginAppearanceTransition(false, false);
        }
        contentViewController->view()->removeFromSuperview();
        if (onScreen) {
            contentViewController->endAppearanceTransition();
        }
        contentViewController->removeFromParentViewController();
    } else {
        navigation->view()->setFrame(view()->bounds());
    }
    // The drags go on before the page appears: a page that makes its own drags wait for the menu's edge
    // drag finds it when it appears.
    contentViewController = navigation;
    // Reads contentViewController to find its page, so it has to follow the assignment.
    setupGesture();
    if (onScreen) {
        navigation->beginAppearanceTransition(true, false);
    }
    view()->addSubview(navigation->view());
    addChildViewController(navigation);
    if (onScreen) {
        navigation->endAppearanceTransition();
    }
    navigation->didMoveToParentViewController(shared_from_this());
}

void QVRevealViewController::setupGesture() {
    std::weak_ptr<QVRevealViewController> weak =
        std::static_pointer_cast<QVRevealViewController>(shared_from_this());
    auto page = getGestureAttachedView();
    if (!page) {
        return;
    }
    pan = std::make_shared<UIPanGestureRecognizer>();
    pan->addTarget(weak, [weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) {
            self->moveContent(static_cast<UIPanGestureRecognizer&>(recognizer));
        }
    });
    pan->minimumNumberOfTouches = 1;
    pan->maximumNumberOfTouches = 1;
    pan->delegate = weak;
    // At rest only the edge drag may open the menu, leaving ordinary drags to the page;
    // moveContentLeft switches this one on so that the uncovered page can be dragged back.
    pan->enabled = false;
    page->addGestureRecognizer(pan);

    edgePan = std::make_shared<UIScreenEdgePanGestureRecognizer>();
    edgePan->addTarget(weak, [weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) {
            self->moveContent(static_cast<UIPanGestureRecognizer&>(recognizer));
        }
    });
    edgePan->edges = UIRectEdgeLeft;
    edgePan->delegate = weak;
    // On a channel page of paged feeds the edge drag belongs to the first feed, whose own horizontal paging
    // would otherwise take it; with no feeds it goes nowhere.
    UIViewPtr edgeView = page;
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(contentViewController);
    if (auto& paged = QVShellRegistry::shared().pagedFeedPages; paged && navigation) {
        if (auto feeds = paged(navigation->topViewController())) {
            edgeView = feeds->empty() ? nullptr : feeds->front()->view();
        }
    }
    if (edgeView) {
        edgeView->addGestureRecognizer(edgePan);
    }
}

std::shared_ptr<UIButton> QVRevealViewController::rootMenuButton() const {
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(contentViewController);
    if (!navigation || navigation->viewControllers().empty()) {
        return nullptr;
    }
    // Looks at the root page of the stack, even when other pages have been pushed over it.
    const auto& items = navigation->viewControllers().front()->navigationItem()->leftBarButtonItems;
    UIBarButtonItemPtr item;
    if (items.size() >= 2) {
        item = items[1];
    } else if (items.size() == 1) {
        item = items[0];
    }
    return item ? std::dynamic_pointer_cast<UIButton>(item->customView) : nullptr;
}

// More than a getter: it marks the menu as showing, gives it the status-bar tap and lays the
// shield over the page. A repeated call, as when a drag that prepared the menu ends in
// moveContentLeft, reuses the existing shield. The result is null when there is no menu.
UIViewPtr QVRevealViewController::getMenuView() {
    showingMenu = true;
    auto menuView = menuViewController ? menuViewController->view() : nullptr;
    if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(menuView)) {
        scroll->scrollsToTop = true;
    }
    auto page = getGestureAttachedView();
    // The shield takes the touches meant for the page's controls and turns a tap into closing. As
    // it is a subview of the page, the page's own pan still sees drags that start on it.
    if (!contentShieldView && page) {
        contentShieldView = std::make_shared<UIView>(page->bounds());
        contentShieldView->accessibilityLabel = "content shield";
        std::weak_ptr<QVRevealViewController> weak =
            std::static_pointer_cast<QVRevealViewController>(shared_from_this());
        auto tap = std::make_shared<UITapGestureRecognizer>();
        tap->addTarget(weak, [weak](UIGestureRecognizer&) {
            if (auto self = weak.lock()) {
                self->moveContentToOriginalPosition();
            }
        });
        contentShieldView->addGestureRecognizer(tap);
    }
    if (page && contentShieldView) {
        page->addSubview(contentShieldView);
    }
    return menuView;
}

// Undoes getMenuView. Dropping the shield, not just hiding it, makes the next opening build one
// with the bounds of the page then on top.
void QVRevealViewController::resetMainView() {
    if (menuViewController) {
        if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(menuViewController->view())) {
            scroll->scrollsToTop = false;
        }
    }
    showingMenu = false;
    menuShowed = false;
    if (contentShieldView) {
        contentShieldView->removeFromSuperview();
        contentShieldView.reset();
    }
}

// Opens the menu: the content moves right until its left edge stands at menuWidth. In a container
// 375 wide, 120 points of the page stay visible.
void QVRevealViewController::moveContentLeft() {
    if (!contentViewController) {
        return;
    }
    if (pan) {
        pan->enabled = true;
    }
    NotificationCenter::defaultCenter().postNotificationName(QVShowRootMenuNotification);
    // The cast decides only about the reload; getMenuView is needed here for its side effects
    // whatever kind of view the menu is.
    if (auto collection = std::dynamic_pointer_cast<UICollectionView>(getMenuView())) {
        collection->reloadData();
    }
    auto content = contentViewController->view();
    view()->bringSubviewToFront(content);
    auto bounds = view()->frame();
    std::weak_ptr<QVRevealViewController> weak =
        std::static_pointer_cast<QVRevealViewController>(shared_from_this());
    UIView::animateWithDuration(
        kAnimationDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
        [content, bounds] {
            content->setFrame({menuWidth, 0, bounds.size.width, bounds.size.height});
        },
        [weak](bool finished) {
            auto self = weak.lock();
            // An animation cut short by a newer one reports false, and the state is then left to
            // the newer one.
            if (!self || !finished) {
                return;
            }
            if (auto button = self->rootMenuButton()) {
                // Tag 0 with the selected look marks the menu as open; closingAnimation sets tag 1
                // and clears the selection.
                button->tag = 0;
                button->setSelected(true);
                self->menuShowed = true;
            }
        });
}

void QVRevealViewController::closingAnimation() {
    if (pan) {
        pan->enabled = false;
    }
    if (!contentViewController) {
        return;
    }
    auto content = contentViewController->view();
    auto frame = view()->frame();
    std::weak_ptr<QVRevealViewController> weak =
        std::static_pointer_cast<QVRevealViewController>(shared_from_this());
    UIView::animateWithDuration(
        kAnimationDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
        [content, frame] { content->setFrame(frame); },
        [weak](bool finished) {
            // The shield and the flags stay until the slide has finished, so the page takes no
            // taps while it is still moving.
            auto self = weak.lock();
            if (!self || !finished) {
                return;
            }
            if (auto button = self->rootMenuButton()) {
                button->setSelected(false);
                button->tag = 1;
                self->resetMainView();
            }
        });
}

void QVRevealViewController::moveContentToOriginalPosition() {
    closingAnimation();
}

void QVRevealViewController::moveContent(UIPanGestureRecognizer& recognizer) {
    if (auto attached = recognizer.view()) {
        attached->layer()->removeAllAnimations();
    }
    if (!contentViewController) {
        return;
    }
    auto content = contentViewController->view();
    const UIView* container = view().get();
    // The translation counts from the last reset below, so t is one step and not the whole drag; a
    // positive v means moving right.
    double t = recognizer.translationInView(container).x;
    double v = recognizer.velocityInView(container).x;
    switch (recognizer.state()) {
        case UIGestureRecognizerState::Began:
            // An open menu is already laid out under a shielded page, so the drag can go straight
            // on to moving it.
            if (menuShowed) {
                return;
            }
            // Only a drag that starts rightwards prepares the menu. After any other start
            // showingMenu stays false and the Changed steps move nothing.
            if (v > 0 && !showingMenu) {
                auto menuView = getMenuView();
                if (menuView) {
                    view()->sendSubviewToBack(menuView);
                }
                view()->bringSubviewToFront(content);
            }
            break;
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled:
            // The last Changed step has decided the side. A cancelled drag settles in the same
            // way, so the content is not left halfway.
            if (menuShowed) {
                moveContentLeft();
            } else {
                closingAnimation();
            }
            break;
        case UIGestureRecognizerState::Changed: {
            if (!showingMenu) {
                break;
            }
            auto center = content->center();
            double offset = center.x - content->bounds().size.width / 2;
            // The offset is the content's left edge before this step. Opening needs more than 255
            // / 8 = 31.875 points and a rightward speed: at width 375 a center of 219.5 gives 32,
            // which opens if v > 0. Moving left clears the flag at whatever offset, so a short
            // leftward flick closes an open menu.
            menuShowed = std::fabs(offset) > menuWidth / 8 && v > 0;
            double menuFrameWidth =
                menuViewController ? menuViewController->view()->frame().size.width : menuWidth;
            double half = content->frame().size.width / 2;
            // Stops the left edge at the menu's width: with width 375 and a menu of 255 the center
            // ends at 442.5, so 420 plus a step of 40 gives 442.5, not 460.
            double x = std::min(menuFrameWidth + half, t + center.x);
            if (t < 0) {
                // Stops a leftward step at the closed place: 200 with a step of -30 gives 187.5,
                // not 170.
                x = std::max(half, x);
            }
            content->setCenter({x, center.y});
            // Without this reset earlier steps would be added again: two moves of 10 would be read
            // as 10 and 20 and shift the content by 30.
            recognizer.setTranslation({0, 0}, container);
            break;
        }
        default:
            break;
    }
}

bool QVRevealViewController::shouldAutorotate() const {
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(contentViewController);
    auto top = navigation ? navigation->topViewController() : nullptr;
    // Only the player turns with the device, and only while its screen lock is off.
    if (!top || top->className() != "QVPlayerViewController") {
        return false;
    }
    const auto& locked = QVShellRegistry::shared().playerScreenLocked;
    // With no lock hook registered the player counts as unlocked and may turn.
    return !(locked && locked(top));
}

unsigned QVRevealViewController::supportedInterfaceOrientations() const {
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(contentViewController);
    auto top = navigation ? navigation->topViewController() : nullptr;
    // The player is known only by its className string, here and in shouldAutorotate; both tests
    // must change together with it, or the player stays in portrait.
    if (top && top->className() == "QVPlayerViewController") {
        return top->supportedInterfaceOrientations();
    }
    return UIInterfaceOrientationMaskPortrait;
}
