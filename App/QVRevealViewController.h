#pragma once
// The window's root once the start screen is done: the side menu lies underneath at the left edge and the
// content (a navigation controller around the current channel page) covers it. Dragging the page or the
// left screen edge, the menu button and a tap on the covered page move the content between its closed
// place and `menuWidth` to the right.

#include <memory>

#include "App/View/QVSwipeCellNotifications.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

class UIPanGestureRecognizer;
class UIScreenEdgePanGestureRecognizer;
class UINavigationController;

class QVRevealViewController : public UIViewController, public UIGestureRecognizerDelegate {
  public:
    static constexpr double menuWidth = 255;
    static constexpr double kAnimationDuration = 0.25;

    // The menu's view is loaded here (its scroll-to-top is switched off).
    static std::shared_ptr<QVRevealViewController> initWithDefaultViewController(
        const UIViewControllerPtr& page, const UIViewControllerPtr& menu);
    ~QVRevealViewController() override;
    std::string className() const override { return "QVRevealViewController"; }

    UIViewControllerPtr menuViewController;
    bool showingMenu = false;
    bool menuShowed = false;
    UIViewControllerPtr defaultViewController;
    UIViewControllerPtr contentViewController;
    UIViewPtr contentShieldView;
    std::shared_ptr<UIPanGestureRecognizer> pan;
    std::shared_ptr<UIScreenEdgePanGestureRecognizer> edgePan;

    void showViewController(const UIViewControllerPtr& page) override;
    static std::shared_ptr<UINavigationController> navigationControllerForViewController(
        const UIViewControllerPtr& page);
    void moveContentLeft();
    void moveContentToOriginalPosition();
    void resetMainView();
    UIViewPtr getMenuView();
    UIViewPtr getGestureAttachedView() const;
    void setupGesture();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;

    // Runs every time the container has been shown (the application delegate's upgrade check).
    std::function<void()> didAppearHandler;

  private:
    void moveContent(UIPanGestureRecognizer& recognizer);
    void closingAnimation();
    // The menu button of the root page: the second left item when there are two or more, else the only one.
    std::shared_ptr<class UIButton> rootMenuButton() const;
    std::uint64_t beganToken_ = 0;
    std::uint64_t endedToken_ = 0;
};
