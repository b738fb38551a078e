#pragma once
// Operations every screen uses to move between screens and to show the error view of a failed request:
// presenting and dismissing on the main queue, presenting and dismissing with a sideways push transition,
// and the network-error view chosen by the network status.

#include <memory>

#include "App/View/QVNetworkErrorView.h"
#include "platform/uikit/UIViewController.h"

class Error;

// Presents `controller` from `presenter` with the standard animation, on the main queue.
void presentFromRight(const UIViewControllerPtr& presenter, const UIViewControllerPtr& controller);
// Dismisses `controller` with the standard animation, on the main queue.
void dismissFromLeft(const UIViewControllerPtr& controller);
// Adds a push transition from the right to the window's layer (when in a window), then presents without
// animation, so the screen slides in like a navigation push.
void pushModalViewController(const UIViewControllerPtr& presenter, const UIViewControllerPtr& controller);
// Only for a presented controller: a push transition from the left on the window's layer, then a dismissal
// without animation.
void popModelViewController(const UIViewControllerPtr& controller);

// The low-storage toast ("内存不足" / "释放更多空间试试", 2 s) over the controller's view, queued on the main
// queue; nothing when the controller is gone by then.
void showSmallAvailableSpaceMessage(const UIViewControllerPtr& controller);

// The network prompt after all downloads were stopped: without network and an auto-paused download, the
// "no network" toast (queued on the main queue, nothing when the controller is gone by then); on cellular
// the continue-caching question; on Wi-Fi the controller is dismissed.
void showStopAllMessage(const UIViewControllerPtr& controller);
// Pauses the unfinished downloads as auto-paused, then asks on the key window's root whether to go on
// caching over the mobile network; "继续" allows it and resumes them.
void showContinueDownloadTip(const UIViewControllerPtr& controller);

// The kind of failure an error view shows: Not without network (whatever the error), Timeout for the
// URL-loading time-out, Error otherwise. `networkStatus` is 0 none, 1 cellular, 2 Wi-Fi.
QVNetworkErrorType networkErrorTypeFor(const Error& error, long networkStatus);
// Null without an error; otherwise an error view with the controller's view bounds, its kind chosen by the
// current network status. The caller adds it to its view.
QVNetworkErrorViewPtr createErrorView(UIViewController& controller, const std::shared_ptr<Error>& error);
