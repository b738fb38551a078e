#pragma once
// Pressure-sensitive previewing (iOS 9 and later): a controller registers a delegate over a source view;
// a firm press at a point asks the delegate for a preview controller (and the delegate sets the rectangle
// that stays sharp), pressing on asks it to commit the preview. Whether the device senses pressure is a
// setting of the stand-in device, read through the trait collection as on the phone.

#include <memory>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UITraitCollection.h"

class UIView;
class UIViewController;
class UIViewControllerPreviewing;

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

class UIViewControllerPreviewing {
  public:
    std::weak_ptr<UIViewControllerPreviewingDelegate> delegate;
    std::weak_ptr<UIView> sourceView;
    CGRect sourceRect{};

    // A firm press at `location`: the preview the delegate gives, or none.
    std::shared_ptr<UIViewController> pressAt(const CGPoint& location) {
        auto listener = delegate.lock();
        return listener ? listener->previewingContextViewControllerForLocation(*this, location) : nullptr;
    }
    // Pressing on: the delegate opens what the preview stands for.
    void commit(const std::shared_ptr<UIViewController>& preview) {
        if (auto listener = delegate.lock()) {
            listener->previewingContextCommitViewController(*this, preview);
        }
    }

    // Registers `delegate` over `sourceView`; every registration is a new context, counted.
    static std::shared_ptr<UIViewControllerPreviewing> registerForPreviewing(
        const std::shared_ptr<UIViewControllerPreviewingDelegate>& delegate,
        const std::shared_ptr<UIView>& source) {
        auto context = std::make_shared<UIViewControllerPreviewing>();
        context->delegate = delegate;
        context->sourceView = source;
        ++registrations();
        return context;
    }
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
};
