/*
 * Attaches two pan recognisers and a tap to a clear view and turns their states into calls on a
 * weakly held delegate. When a pan wants to begin, its velocity decides which of the two may
 * proceed, so a drag is either horizontal or vertical from the start. Horizontal drags are
 * reported as movement steps between a start and an end, vertical ones as velocities labelled by
 * screen half.
 */
#include "Scenes/Player/Views/QVPlayerGestureView.h"

#include <cmath>

#include "platform/uikit/UIScreen.h"

std::shared_ptr<QVPlayerGestureView> QVPlayerGestureView::create(CGRect frame) {
    auto view = std::make_shared<QVPlayerGestureView>(frame);
    view->setup();
    return view;
}

// Needs a shared_ptr to the view, hence the call from create and not from the constructor. The
// handlers and the delegate links are weak because the view owns the recognisers and strong links
// would keep it alive for good.
void QVPlayerGestureView::setup() {
    setBackgroundColor(UIColor::clearColor());
    auto self = std::static_pointer_cast<QVPlayerGestureView>(shared_from_this());
    std::weak_ptr<QVPlayerGestureView> weak = self;
    std::weak_ptr<UIGestureRecognizerDelegate> asDelegate =
        std::static_pointer_cast<UIGestureRecognizerDelegate>(self);

    hpan = std::make_shared<UIPanGestureRecognizer>();
    hpan->addTarget(weak, [weak](UIGestureRecognizer& recognizer) {
        if (auto view = weak.lock()) {
            view->panAction(static_cast<UIPanGestureRecognizer&>(recognizer));
        }
    });
    hpan->delegate = asDelegate;
    addGestureRecognizer(hpan);

    vpan = std::make_shared<UIPanGestureRecognizer>();
    vpan->addTarget(weak, [weak](UIGestureRecognizer& recognizer) {
        if (auto view = weak.lock()) {
            view->vpanAction(static_cast<UIPanGestureRecognizer&>(recognizer));
        }
    });
    vpan->delegate = asDelegate;
    addGestureRecognizer(vpan);

    tap = std::make_shared<UITapGestureRecognizer>();
    tap->numberOfTapsRequired = 1;
    tap->addTarget(weak, [weak](UIGestureRecognizer& recognizer) {
        if (auto view = weak.lock()) {
            view->tapAction(static_cast<UITapGestureRecognizer&>(recognizer));
        }
    });
    addGestureRecognizer(tap);
}

// The two pan tests are exact opposites, so one velocity never admits both. With (300, -200) the
// horizontal pan begins and the vertical one is refused; fabs makes the direction along an axis
// irrelevant.
bool QVPlayerGestureView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (dynamic_cast<UITapGestureRecognizer*>(&recognizer)) {
        return true;
    }
    auto* pan = dynamic_cast<UIPanGestureRecognizer*>(&recognizer);
    if (!pan) {
        return false;
    }
    CGPoint velocity = pan->velocityInView(this);
    if (pan == hpan.get()) {
        return std::fabs(velocity.x) >= std::fabs(velocity.y);
    }
    if (pan == vpan.get()) {
        return std::fabs(velocity.x) < std::fabs(velocity.y);
    }
    return true;
}

void QVPlayerGestureView::panAction(UIPanGestureRecognizer& recognizer) {
    CGPoint velocity = recognizer.velocityInView(this);
    // The axis is fixed when the pan begins and kept until the next one, so a drag that later
    // bends downward still counts as horizontal.
    if (recognizer.state() == UIGestureRecognizerState::Began) {
        beSliding = true;
        beHorizontal = std::fabs(velocity.y) < std::fabs(velocity.x);
    }
    if (beSliding && beHorizontal) {
        hpanAction(recognizer);
    }
    // Comes after the forwarding, since the condition above needs beSliding to be still true for
    // hpanEnd to be reported.
    if (recognizer.state() == UIGestureRecognizerState::Ended) {
        beSliding = false;
    }
}

void QVPlayerGestureView::hpanAction(UIPanGestureRecognizer& recognizer) {
    auto receiver = delegate.lock();
    switch (recognizer.state()) {
        case UIGestureRecognizerState::Began:
            beSliding = true;
            if (receiver) {
                receiver->hpanStart();
            }
            break;
        case UIGestureRecognizerState::Changed: {
            beSliding = true;
            double moved = recognizer.translationInView(this).x;
            // Resetting the translation makes each report a step since the last one. A finger 10
            // and then 25 points from its start reports 10 and 15; without the reset it would
            // report 10 and 25, and a receiver adding them up would get 35.
            recognizer.setTranslation(CGPointMake(0, 0), this);
            if (receiver) {
                receiver->hpanWith(static_cast<float>(moved));
            }
            break;
        }
        case UIGestureRecognizerState::Ended:
            beSliding = false;
            if (receiver) {
                receiver->hpanEnd();
            }
            break;
        default:
            break;
    }
}

void QVPlayerGestureView::vpanAction(UIPanGestureRecognizer& recognizer) {
    auto receiver = delegate.lock();
    if (!receiver) {
        return;
    }
    switch (recognizer.state()) {
        case UIGestureRecognizerState::Began:
            receiver->rightVpanStart();
            break;
        case UIGestureRecognizerState::Changed:
        // The end of the pan is handled like a move, so the receiver gets one last velocity and no
        // separate end call.
        case UIGestureRecognizerState::Ended: {
            double velocity = recognizer.velocityInView(this).y;
            // The half is chosen anew for each event, so a drag that crosses the middle changes
            // receiver method on the way. On a screen 667 wide x = 400 goes right and x = 300
            // left; exactly 333.5 counts as left.
            if (recognizer.locationInView(this).x > UIScreen::mainScreen().bounds().size.width / 2) {
                receiver->rightVpanWith(velocity);
            } else {
                receiver->leftVpanWith(velocity);
            }
            break;
        }
        default:
            break;
    }
}

void QVPlayerGestureView::tapAction(UITapGestureRecognizer& recognizer) {
    (void)recognizer;
    if (auto receiver = delegate.lock()) {
        receiver->singleTap();
    }
}
