/*
 * Covers the player with one overlay at a time: a network error, a timeout, a mobile data warning
 * or a replay prompt. Each show method loads its view from an interface file on first use, keeps
 * it in a member and connects its buttons then, so later showings reuse the same view.
 * showOverPlayer does the common part: it takes down the previous cover, records the new one in
 * currentErrorView and lays it over playerView. Button handlers hold the page weakly and lead to
 * replay, confirmPlay, localReplay or fullSizeBackAction.
 */
#include "Scenes/Player/QVPlayerViewController.h"

#include <map>

#include "App/GlobalSingleton.h"
#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVHalfPlayerWarningView.h"
#include "Scenes/Player/Views/QVPlayerNeterrorView.h"
#include "Scenes/Player/Views/QVPlayerReplayView.h"
#include "Scenes/Player/Views/QVPlayerTimeoutView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

// Collects the outlets an overlay's interface file hands its owner.
class OverlayOutlets : public UINibOwner {
  public:
    void setOutlet(const std::string& name, const UIViewPtr& view) override { outlets_[name] = view; }
    template <class T>
    std::shared_ptr<T> get(const std::string& name) const {
        // Gives null both for a name the interface file didn't set and for a view of another type,
        // so callers test the result.
        auto found = outlets_.find(name);
        return found == outlets_.end() ? nullptr : std::dynamic_pointer_cast<T>(found->second);
    }

  private:
    std::map<std::string, UIViewPtr> outlets_;
};

// Loads an overlay once; `back` takes its back button.
template <class T>
std::shared_ptr<T> loadOverlay(const char* nib, const char* viewOutlet, const char* backOutlet,
                               std::shared_ptr<UIControl>& back) {
    // The outlet table lives only for this call. The caller must hold on to the returned view and
    // to back, which is null if the outlet is missing.
    OverlayOutlets outlets;
    loadNibNamed(nib, &outlets);
    back = outlets.get<UIControl>(backOutlet);
    return outlets.get<T>(viewOutlet);
}

}  // namespace

void QVPlayerViewController::removeErrorView() {
    // Only takes the cover off the screen; the member that owns the overlay keeps it for the next
    // showing.
    if (currentErrorView) {
        currentErrorView->removeFromSuperview();
        currentErrorView.reset();
    }
}

void QVPlayerViewController::showOverPlayer(const std::shared_ptr<UIView>& cover,
                                            const std::shared_ptr<UIControl>& backButton) {
    // The old cover goes first, even when the new one failed to load and the method then returns.
    removeErrorView();
    if (!cover) {
        return;
    }
    currentErrorView = cover;
    // A cover already in the view tree keeps its place and constraints.
    if (cover->superview() || !playerView) {
        return;
    }
    view()->insertSubviewAbove(cover, playerView);
    // The frame places the cover at once, before the next layout pass applies the constraints.
    // Priority 999 is just below required, so a required constraint wins a conflict instead of
    // breaking the layout.
    cover->setFrame(playerView->frame());
    mas_remakeConstraints(cover,
                          [&](MASConstraintMaker& make) { make.edges().equalTo(playerView).priority(999); });
    // Callers pass a back button only on the showing that loaded the overlay. Reused overlays come
    // with null, so the handler isn't added a second time.
    if (backButton) {
        auto weak = weakSelf();
        backButton->addTarget(
            cover,
            [weak](UIControl&) {
                if (auto self = weak.lock()) {
                    self->fullSizeBackAction();
                }
            },
            UIControlEventTouchUpInside, "fullSizeBackAction");
    }
}

void QVPlayerViewController::showNeterrorView(const std::string& message, bool showIcon) {
    removeErrorView();
    // Nothing plays behind the message, and nothing says it is still loading.
    stop();
    bufferView->setHidden(true);
    bufferView->connectionPlay = false;
    bufferView->stop();
    removePopMenu();
    std::shared_ptr<UIControl> back;
    if (!playerNeterrorView) {
        playerNeterrorView = loadOverlay<QVPlayerNeterrorView>(
            QVPlayerNeterrorView::kNibName, "playerNeterrorView", "netErrorBackButton", back);
    }
    if (!playerNeterrorView) {
        return;
    }
    playerNeterrorView->showIcon = showIcon;
    // The message goes into both the small and the big label, and is set on each showing because
    // the view is reused. A tag with no label behind it is skipped.
    for (long tag : {QVPlayerNeterrorView::kSmallMessageTag, QVPlayerNeterrorView::kBigMessageTag}) {
        if (auto label = std::dynamic_pointer_cast<UILabel>(playerNeterrorView->viewWithTag(tag))) {
            label->setText(message);
        }
    }
    playerNeterrorView->setNeedsLayout();
    showOverPlayer(playerNeterrorView, back);
}

void QVPlayerViewController::showTimeoutErrorView() {
    std::shared_ptr<UIControl> back;
    // The retry handler is connected inside this branch, so one tap means one replay however often
    // the view is shown. After a failed load timeoutView stays null and the next call tries again.
    if (!timeoutView) {
        timeoutView = loadOverlay<QVPlayerTimeoutView>(QVPlayerTimeoutView::kNibName, "timeoutView",
                                                       "timeoutBackButton", back);
        if (auto retry = timeoutView ? timeoutView->replayButton.lock() : nullptr) {
            auto weak = weakSelf();
            retry->addTarget(
                timeoutView,
                [weak](UIControl&) {
                    if (auto self = weak.lock()) {
                        self->replay();
                    }
                },
                UIControlEventTouchUpInside, "replay:");
        }
    }
    showOverPlayer(timeoutView, back);
}

void QVPlayerViewController::showWarningView() {
    std::shared_ptr<UIControl> back;
    if (!playerWarningView) {
        playerWarningView = loadOverlay<QVHalfPlayerWarningView>(
            QVHalfPlayerWarningView::kNibName, "playerWarningView", "warningBackButton", back);
        // The button is a weak outlet owned by its view tree, so it is locked before use and
        // skipped if absent.
        if (auto play = playerWarningView ? playerWarningView->playButton.lock() : nullptr) {
            auto weak = weakSelf();
            play->addTarget(
                playerWarningView,
                [weak](UIControl&) {
                    if (auto self = weak.lock()) {
                        self->confirmPlay();
                    }
                },
                UIControlEventTouchUpInside, "confirmPlay:");
        }
    }
    // Written on each showing, not just at loading, since the mobile network may have changed
    // since the last warning.
    if (auto label = playerWarningView ? playerWarningView->warningLabel.lock() : nullptr) {
        label->setText("您正在使用" + GlobalSingleton::mobileStatus() + "网络，观看视频将产生流量费用");
    }
    showOverPlayer(playerWarningView, back);
}

void QVPlayerViewController::showReplayView() {
    // A replay view on screen is left as it is.
    if (playerReplayView && playerReplayView->superview()) {
        return;
    }
    std::shared_ptr<UIControl> back;
    if (!playerReplayView) {
        playerReplayView = loadOverlay<QVPlayerReplayView>(QVPlayerReplayView::kNibName, "playerReplayView",
                                                           "replayViewBackButton", back);
        if (auto replayButton = playerReplayView ? playerReplayView->replayButton.lock() : nullptr) {
            auto weak = weakSelf();
            replayButton->addTarget(
                playerReplayView,
                [weak](UIControl&) {
                    if (auto self = weak.lock()) {
                        self->localReplay();
                    }
                },
                UIControlEventTouchUpInside, "localReplay");
        }
    }
    showOverPlayer(playerReplayView, back);
    // The prompt may have failed to load or had no playerView to cover. In both cases the status
    // bar is left alone.
    if (!playerReplayView || !playerReplayView->superview()) {
        return;
    }
    // The cover's own back button serves the full size only; at half size the page's back button is there.
    if (auto top = playerReplayView->topView.lock()) {
        auto orientation = UIApplication::sharedApplication().statusBarOrientation;
        // In portrait both comparisons hold and the top bar is hidden; in LandscapeLeft the first
        // one fails and it shows. This is worked out on each showing because the view is reused
        // across rotations.
        top->setHidden(orientation != UIInterfaceOrientation::LandscapeLeft &&
                       orientation != UIInterfaceOrientation::LandscapeRight);
    }
    UIApplication::sharedApplication().statusBarHidden = true;
}
