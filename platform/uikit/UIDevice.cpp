/*
 * Holds the one device object and passes an orientation change on, first to observers and then to
 * the windows.
 */
#include "platform/uikit/UIDevice.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIWindow.h"

UIDevice& UIDevice::currentDevice() {
    static UIDevice device;
    return device;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
    if (orientation == orientation_) {
        return;
    }
    // Stored before posting, so observers read the new orientation.
    orientation_ = orientation;
    NotificationCenter::defaultCenter().postNotificationName(UIDeviceOrientationDidChangeNotification);
    UIWindow::rotateToDeviceOrientation(orientation);
}
