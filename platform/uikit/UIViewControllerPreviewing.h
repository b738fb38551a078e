#pragma once
// Pressure-sensitive previewing (iOS 9 and later): a controller registers a delegate over a source view;
// a firm press at a point asks the delegate for a preview controller (and the delegate sets the rectangle
// that stays sharp), pressing on asks it to commit the preview. Whether the device senses pressure is a
// setting of the stand-in device, read through the trait collection as on the phone.
// The press itself comes through the touches: a finger on the source view that presses as hard as
// kPeekForce shows the preview (the peek) over a blur of the screen, at its preferred content size;
// pressing on to kPopForce commits it, lifting the finger first takes the peek away.

#include <memory>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UITraitCollection.h"

class UIView;
class UIViewController;
class UIViewControllerPreviewing;
class UIGestureRecognizer;

enum class UIForceTouchCapability { Unknown, Unavailable, Available };

class UIViewControllerPreviewingDelegate {
  public:
    virtual ~UIViewControllerPreviewingDelegate() = default;
    // The preview for a press at `location` (in the source view), or none.
    virtual std::shared_ptr<UIViewController> previewingContextViewControllerForLocation(
        UIViewControllerPreviewing& context, const CGPoint& location) = 0;
    virtual void previewingContextCommitViewController(
        UIViewControllerPreviewing& context, const std::shared_ptr<UIViewController>& controller) = 0;
};

class UIViewControllerPreviewing : public std::enable_shared_from_this<UIViewControllerPreviewing> {
  public:
    // How hard a finger presses (UITouch::force) to peek, and to pop the peek open.
    static constexpr double kPeekForce = UITouch::maximumPossibleForce() * 0.5;
    static constexpr double kPopForce = UITouch::maximumPossibleForce() * 0.9;

    ~UIViewControllerPreviewing();

    std::weak_ptr<UIViewControllerPreviewingDelegate> delegate;
    std::weak_ptr<UIView> sourceView;
    CGRect sourceRect{};

    // A firm press at `location`: the preview the delegate gives, or none.
    std::shared_ptr<UIViewController> pressAt(const CGPoint& location);
    // Pressing on: the delegate opens what the preview stands for.
    void commit(const std::shared_ptr<UIViewController>& preview);
    // The preview shown by a press still held, or none.
    std::shared_ptr<UIViewController> peekingController() const { return peek_; }

    // Registers `delegate` over `sourceView`; every registration is a new context, counted. The context
    // watches the source view's touches for as long as the registering side keeps it.
    static std::shared_ptr<UIViewControllerPreviewing> registerForPreviewing(
        const std::shared_ptr<UIViewControllerPreviewingDelegate>& delegate,
        const std::shared_ptr<UIView>& source);
    static int& registrations() {
        static int count = 0;
        return count;
    }

    // The device's pressure sensing as its trait collection reports it.
    static UIForceTouchCapability forceTouchCapability(const UITraitCollection&) {
        return deviceCapability();
    }
    static UIForceTouchCapability& deviceCapability() {
        static UIForceTouchCapability capability = UIForceTouchCapability::Available;
        return capability;
    }

  private:
    friend class UIPreviewForceRecognizer;
    // The press reached kPeekForce at `location` (source view coordinates): shows the preview, if any;
    // false when there is none to show.
    bool peek(const std::shared_ptr<UIViewController>& preview);
    // The finger lifted or was taken away before the pop.
    void endPeek();
    // The press reached kPopForce.
    void pop();
    void takePeekAway(bool animated);

    std::shared_ptr<UIGestureRecognizer> recognizer_;
    std::shared_ptr<UIViewController> peek_;
    std::shared_ptr<UIView> backdrop_;
};
