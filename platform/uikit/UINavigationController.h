#pragma once
// A stack of screens with a navigation bar: push, pop (to a screen, to the root), replace the stack,
// hide the bar, and an interactive pop gesture (a pan from the left edge of the screen over its view that
// pops the top screen when it ends far enough across). Only the top screen's view is shown; appearance calls
// go to the screens that come and go.

#include <memory>
#include <vector>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreenEdgePanGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

class UINavigationController;

class UINavigationControllerDelegate {
  public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void willShowViewController(UINavigationController& navigation,
                                        const UIViewControllerPtr& controller, bool animated) {
        (void)navigation;
        (void)controller;
        (void)animated;
    }
    virtual void didShowViewController(UINavigationController& navigation,
                                       const UIViewControllerPtr& controller, bool animated) {
        (void)navigation;
        (void)controller;
        (void)animated;
    }
};

// The bar across the top; it shows the top screen's navigation item.
class UINavigationBar : public UIView {
  public:
    explicit UINavigationBar(CGRect frame) : UIView(frame) {}
    std::string className() const override { return "UINavigationBar"; }
    std::string debugText() const override { return topItem ? topItem->title : std::string(); }

    UINavigationItemPtr topItem;
    // The item of the screen beneath the top one; its title names the back button.
    UINavigationItemPtr backItem;
    UIColorPtr barTintColor;
    UIColorPtr tintColor;
    bool translucent = true;
    NSTextAttributes titleTextAttributes;
    UIImagePtr backgroundImage;
    UIImagePtr shadowImage;
};

class UINavigationController : public UIViewController {
  public:
    static constexpr double kBarHeight = 44;
    static constexpr double kStatusBarHeight = 20;
    // The pop gesture pops once the finger has crossed this fraction of the view's width, or when it is
    // flung rightwards faster than kPopFlingVelocity (points per second).
    static constexpr double kPopThreshold = 0.5;
    static constexpr double kPopFlingVelocity = 500;

    static std::shared_ptr<UINavigationController> create(const UIViewControllerPtr& root = nullptr);
    // A subclass instance with `root` at the bottom of its stack; T's constructor takes `args`.
    template <class T, class... Args>
    static std::shared_ptr<T> createSubclass(const UIViewControllerPtr& root, Args&&... args) {
        std::shared_ptr<T> navigation(new T(std::forward<Args>(args)...));
        navigation->installRoot(root);
        return navigation;
    }
    std::string className() const override { return "UINavigationController"; }

    const std::vector<UIViewControllerPtr>& viewControllers() const { return stack_; }
    UIViewControllerPtr topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top screen, or what it presents.
    UIViewControllerPtr visibleViewController() const;

    void pushViewController(const UIViewControllerPtr& controller, bool animated);
    // Null when only the root is left.
    UIViewControllerPtr popViewControllerAnimated(bool animated);
    std::vector<UIViewControllerPtr> popToViewController(const UIViewControllerPtr& controller,
                                                         bool animated);
    std::vector<UIViewControllerPtr> popToRootViewControllerAnimated(bool animated);
    void setViewControllers(const std::vector<UIViewControllerPtr>& controllers, bool animated);

    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);
    const std::shared_ptr<UINavigationBar>& navigationBar() const { return bar_; }
    // Attached to the view once it is loaded; it does not begin while only the root is on the stack.
    std::shared_ptr<UIGestureRecognizer> interactivePopGestureRecognizer() const { return popGesture_; }
    std::weak_ptr<UINavigationControllerDelegate> delegate;

    void loadView() override;
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;
    UIStatusBarStyle preferredStatusBarStyle() const override;

  protected:
    UINavigationController();
    // Only the top screen appears and disappears with the stack.
    std::vector<UIViewControllerPtr> childrenSharingAppearance(bool ending) const override;

  private:
    class PopGesture;
    void handlePopGesture(UIPanGestureRecognizer& pan);
    void installRoot(const UIViewControllerPtr& root);
    // Shows `incoming` in place of `outgoing`, with appearance calls when the stack is on screen.
    // `incomingIsNew`: the incoming screen has just joined the stack and hears didMoveToParent at the end.
    void transition(const UIViewControllerPtr& outgoing, const UIViewControllerPtr& incoming, bool animated,
                    std::vector<UIViewControllerPtr> removed, bool incomingIsNew);
    void adopt(const UIViewControllerPtr& controller);
    // After a pop, while the stack is on screen: the interface turns to the device where the new top allows.
    void followDeviceAfterPop();
    // Where a screen's view goes: the whole view, or below the shown bar when the screen does not extend
    // its top edge under it.
    CGRect frameForView(const UIViewController& controller);

    std::vector<UIViewControllerPtr> stack_;
    std::shared_ptr<UINavigationBar> bar_;
    std::shared_ptr<UIScreenEdgePanGestureRecognizer> popGesture_;
    bool barHidden_ = false;
    // The screen whose push or pop is under way; it hears viewDidAppear when that transition ends.
    std::weak_ptr<UIViewController> arriving_;
};

using UINavigationControllerPtr = std::shared_ptr<UINavigationController>;
