/*
 * Draws a level overlay above the application's window and takes it away again by itself. create()
 * builds the subviews, subscribes to device rotation and attaches the hub to a window; after that
 * each setBrightness call lights the bars, makes the hub visible and restarts a one-shot timer.
 * When the timer fires, dismissSelf fades the hub out and hides it, but leaves it in the window
 * for the next change. Timer, animation and notification handlers hold the hub weakly, so none of
 * them prolongs its life.
 */
#include "Scenes/Player/Views/BrightnessHub.h"

#include <algorithm>
#include <cmath>

#include "App/View/UIImage+QV.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "platform/uikit/UIWindow.h"

std::shared_ptr<BrightnessHub> BrightnessHub::sharedHub() {
    // A function-local static runs this block once, at the first call, and every later call
    // returns the same hub.
    static std::shared_ptr<BrightnessHub> shared = [] {
        auto hub = create(CGRectMake(0, 0, 155, 155));
        CGRect screen = UIScreen::mainScreen().bounds();
        hub->setCenter(CGPointMake(screen.size.width / 2, screen.size.height / 2));
        return hub;
    }();
    return shared;
}

std::shared_ptr<BrightnessHub> BrightnessHub::create(CGRect frame) {
    auto hub = std::make_shared<BrightnessHub>(frame);
    // build() needs shared_from_this(), which works only once a shared_ptr owns the object, so it
    // cannot run in the constructor. Make hubs through create(); one made directly has no bars,
    // and setBrightness would index an empty volViewArray.
    hub->build();
    return hub;
}

BrightnessHub::~BrightnessHub() {
    if (disMissTimer) {
        disMissTimer->invalidate();
    }
    // Zero means that build() never subscribed, so there is nothing to remove.
    if (orientationToken_) {
        NotificationCenter::defaultCenter().removeObserver(orientationToken_);
    }
}

void BrightnessHub::build() {
    auto blur = std::make_shared<UIVisualEffectView>(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Light),
                                                     CGRectMake(0, 0, 155, 155));
    blur->layer()->cornerRadius = 10;
    blur->layer()->masksToBounds = true;
    blur->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    addSubview(blur);
    // The overlay lets touches through to the views beneath it.
    setUserInteractionEnabled(false);

    auto title = std::make_shared<UILabel>(CGRectMake(60, 10, 34, 18));
    title->setText("亮度");
    title->setAlpha(0.7);
    title->setTextColor(UIColor::blackColor());
    title->setFont(UIFont::boldSystemFontOfSize(16));
    addSubview(title);

    auto sun = std::make_shared<UIImageView>(CGRectMake(41, 41, 72, 72));
    sun->setImage(imageWithName("sunLogo"));
    sun->setAlpha(0.7);
    addSubview(sun);

    auto track = std::make_shared<UIView>(CGRectMake(13, 133, 129, 7));
    track->setBackgroundColor(UIColor::blackColor());
    track->setAlpha(0.7);
    addSubview(track);
    for (int i = 0; i < kLevels; ++i) {
        // Bars are 7 wide at a pitch of 8, which leaves a gap of 1. The first starts at x 14 and
        // the last, i = 15, at 134 and ends at 141, inside the track that spans 13 to 142.
        auto level = std::make_shared<UIView>(CGRectMake(14 + 8 * i, 134, 7, 5));
        level->setBackgroundColor(UIColor::whiteColor());
        level->setHidden(true);
        volViewArray.push_back(level);
        addSubview(level);
    }

    std::weak_ptr<BrightnessHub> weak = std::static_pointer_cast<BrightnessHub>(shared_from_this());
    orientationToken_ = NotificationCenter::defaultCenter().addObserverForName(
        UIDeviceOrientationDidChangeNotification, nullptr, [weak](const Notification& notification) {
            if (auto hub = weak.lock()) {
                hub->orientationDidChange(notification);
            }
        });
    addToWindow();
}

void BrightnessHub::setBrightness(double brightness) {
    brightness_ = brightness;
    double scaled = std::round(brightness * kLevels);
    // Clamping comes before the cast, because converting an out-of-range double to int is
    // undefined; NaN passes through a clamp and is caught separately. A brightness of 0.5 gives 8
    // bars, 0.03 rounds 0.48 down to none, and 1.2 gives 19, cut to 16.
    int shown = std::isnan(scaled) ? 0 : static_cast<int>(std::clamp(scaled, 0.0, double(kLevels)));
    for (int i = 0; i < kLevels; ++i) {
        volViewArray[i]->setHidden(i >= shown);
    }
    // Undoes the zero alpha and the hidden flag that an earlier dismissal left behind.
    setAlpha(1);
    setHidden(false);
    // Without this the timer of the previous change would still fire and hide the hub too early
    // during a continuous adjustment.
    if (disMissTimer) {
        disMissTimer->invalidate();
    }
    std::weak_ptr<BrightnessHub> weak = std::static_pointer_cast<BrightnessHub>(shared_from_this());
    disMissTimer = RunLoop::main().scheduleTimer(kShowSeconds, false, [weak](Timer&) {
        if (auto hub = weak.lock()) {
            hub->dismissSelf();
        }
    });
}

void BrightnessHub::dismissSelf() {
    std::weak_ptr<BrightnessHub> weak = std::static_pointer_cast<BrightnessHub>(shared_from_this());
    UIView::animateWithDuration(
        kFadeSeconds,
        [weak] {
            if (auto hub = weak.lock()) {
                hub->setAlpha(0);
            }
        },
        [weak](bool) {
            if (auto hub = weak.lock()) {
                hub->setHidden(true);
            }
        });
    // Also covers a direct call before the timer has fired: the pending timer is dropped, so the
    // fade does not run a second time.
    if (disMissTimer) {
        disMissTimer->invalidate();
        disMissTimer = nullptr;
    }
}

void BrightnessHub::addToWindow() {
    auto& application = UIApplication::sharedApplication();
    auto window = application.keyWindow();
    // Falls back to the first window when none is key yet. With no window at all the hub stays
    // unattached, and a later call can still place it.
    if (!window && !application.windows().empty()) {
        window = application.windows().front();
    }
    if (window) {
        window->addSubview(shared_from_this());
    }
}

void BrightnessHub::orientationDidChange(const Notification& notification) {
    (void)notification;
    CGRect screen = UIScreen::mainScreen().bounds();
    // Bounds are read afresh because width and height may have changed places: 320 by 568 gives
    // the centre (160, 284), 568 by 320 gives (284, 160).
    setCenter(CGPointMake(CGRectGetMidX(screen), CGRectGetMidY(screen)));
}
