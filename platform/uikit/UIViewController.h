#pragma once
// A screen: it owns a view loaded on first use and hears the life-cycle calls (load, will/did appear,
// will/did disappear, parent moves, size transitions) from the containers that show it: the window's
// root, navigation stacks, child containment and modal presentation. Transitions that are animated end
// on the main run loop's clock after `kTransitionDuration`; others end at once.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreenEdgePanGestureRecognizer.h"
#include "platform/uikit/UITraitCollection.h"
#include "platform/uikit/UIView.h"

class UINavigationController;
class UIScrollView;

enum UIInterfaceOrientationMask : unsigned {
    UIInterfaceOrientationMaskPortrait = 1 << 1,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    UIInterfaceOrientationMaskLandscapeRight = 1 << 3,
    UIInterfaceOrientationMaskLandscapeLeft = 1 << 4,
    UIInterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
    UIInterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
    UIInterfaceOrientationMaskAllButUpsideDown = (1 << 1) | (1 << 3) | (1 << 4),
};

enum class UIInterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4
};
enum class UIStatusBarStyle { Default = 0, LightContent = 1 };
enum class UIModalPresentationStyle { FullScreen, OverFullScreen, OverCurrentContext, Custom };

class UIViewController : public std::enable_shared_from_this<UIViewController> {
  public:
    static constexpr double kTransitionDuration = 0.35;
    // Animated transitions (pushes, pops, presentations, dismissals) begun and not yet ended.
    static int transitionsUnderWay();

    UIViewController();
    virtual ~UIViewController();
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;
    virtual std::string className() const { return "UIViewController"; }

    // The view, loaded (loadView, then viewDidLoad) on first use.
    UIViewPtr view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(UIViewPtr view);
    void loadViewIfNeeded() { view(); }

    // Life cycle, overridden by screens.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) {
        (void)parent;
    }
    virtual void didMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) {
        (void)parent;
    }
    virtual void viewWillTransitionToSize(const CGSize& size) { (void)size; }
    // The traits the screen is shown with (from the main screen until a size transition says otherwise);
    // when a transition changes them, the screen hears it after viewWillTransitionToSize.
    UITraitCollectionPtr traitCollection() const;
    virtual void traitCollectionDidChange(const UITraitCollectionPtr& previousTraitCollection) {
        (void)previousTraitCollection;
    }
    // A size transition: takes the traits of `size`, telling the screen when they differ.
    void applyTraitsForSize(const CGSize& size);
    virtual void didReceiveMemoryWarning() {}

    // Rotation and status bar answers.
    virtual bool shouldAutorotate() const { return true; }
    virtual unsigned supportedInterfaceOrientations() const { return UIInterfaceOrientationMaskPortrait; }
    virtual UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const {
        return UIInterfaceOrientation::Portrait;
    }
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::Default; }
    virtual bool prefersStatusBarHidden() const { return false; }

    std::string title() const { return title_; }
    // Also the navigation item's title.
    void setTitle(const std::string& title);
    const UINavigationItemPtr& navigationItem() const { return navigationItem_; }
    CGSize preferredContentSize;
    bool hidesBottomBarWhenPushed = false;
    // While set, a scroll view at the bottom of the view (the view itself or its first subview) has the part
    // of the translucent navigation bar covering it added to its top inset, as the phone does.
    bool automaticallyAdjustsScrollViewInsets = true;
    // The edges (UIRectEdge) along which a container lays the view under its bars; without the top edge a
    // navigation stack lays it below its shown bar.
    unsigned edgesForExtendedLayout = UIRectEdgeAll;
    UIModalPresentationStyle modalPresentationStyle = UIModalPresentationStyle::FullScreen;

    // Containment.
    std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
    // Calls willMoveToParentViewController on the child (didMove is the container's to call).
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    // Calls didMoveToParentViewController(null) on this controller.
    void removeFromParentViewController();
    // The nearest navigation controller among this controller and its parents.
    std::shared_ptr<UINavigationController> navigationController() const;

    // Modal presentation. A full-screen presentation turns the interface to an orientation the presented
    // screen supports (its preferred one for presentation) when the current one is not, and the dismissal
    // turns it back.
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    // What this screen presents or, failing that, what the nearest of its parents presents: a page in a
    // stack sees the login its container put over it.
    std::shared_ptr<UIViewController> presentedViewController() const;
    std::shared_ptr<UIViewController> presentingViewController() const { return presenting_.lock(); }
    // Pushes onto the navigation stack when there is one, else presents.
    virtual void showViewController(const std::shared_ptr<UIViewController>& controller);

    // Whether the view is shown (between viewDidAppear and viewWillDisappear).
    bool isVisible() const { return appearance_ == Appearance::Appeared; }

    // Appearance transitions, for containers: they keep the calls paired and in order.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // Brings that scroll view's top inset to the bar it lies under now; run by containers and by layout.
    void adjustScrollViewInsets();

  protected:
    // The children that appear and disappear with this screen: those whose views lie in its view.
    // `ending`: asked for the end of a transition rather than its beginning.
    virtual std::vector<std::shared_ptr<UIViewController>> childrenSharingAppearance(bool ending) const;
    // Between viewWillAppear and viewWillDisappear: shown, or on its way in.
    bool isAppearingOrVisible() const {
        return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared;
    }
    // Between a will- and its did-call.
    bool isInAppearanceTransition() const {
        return appearance_ == Appearance::Appearing || appearance_ == Appearance::Disappearing;
    }

  private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    UIViewPtr view_;
    std::string title_;
    UINavigationItemPtr navigationItem_;
    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    Appearance appearance_ = Appearance::Disappeared;
    bool transitionAnimated_ = false;
    UITraitCollectionPtr traits_;
    // Set when presenting this screen turned the interface, to turn it back at dismissal.
    UIInterfaceOrientation orientationBeforePresentation_ = UIInterfaceOrientation::Unknown;
    // The scroll view whose top inset carries the bar's height, and the height it carries.
    std::weak_ptr<UIScrollView> insetScrollView_;
    double insetForBar_ = 0;
};

using UIViewControllerPtr = std::shared_ptr<UIViewController>;

// Runs `step` at once, or on the main run loop after the transition duration when animated.
void runTransition(bool animated, std::function<void()> step);
