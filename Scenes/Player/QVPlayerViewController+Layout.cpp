/*
 * Builds the views of the player page and moves them between the half size, with the video at the
 * top of the page, and the full size, where it fills the page. setupPlayPage creates the views and
 * lays them out once; remakeForHalfSize and remakeForFullSize then re-pin the video and adjust
 * what hangs on it. The touch handlers share bLocked, which blocks pans and limits rotation, and
 * bTopBottomHidden, which with topBottomHideTimer decides when the bars show. Delayed and stored
 * callbacks hold the page weakly and do nothing once it is gone.
 */
#include "Scenes/Player/QVPlayerViewController.h"

#include <algorithm>
#include <cmath>

#include "App/View/UIImage+QV.h"
#include "Scenes/Comment/QVWriteCommentView.h"
#include "Scenes/Player/QVPlayerPageDelegates.h"
#include "Scenes/Player/Views/BrightnessHub.h"
#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerGestureView.h"
#include "Scenes/Player/Views/QVPlayerReplayView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/Player/Views/QVPopMenuController.h"
#include "Scenes/Player/Views/QVProgressToastView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "Scenes/VideoDetail/QVDetailZongyiView.h"
#include "Scenes/VideoDetail/QVDetailsSynopsisCell.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"
#include "Scenes/VideoDetail/QVFullsizeZongyiView.h"
#include "Scenes/VideoDetail/QVHalfsizeEpisoView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/layout/MASConstraint.h"
#include "platform/vendor/UMeng.h"

namespace {

constexpr double kEpisodeCell = 62;
// Given in pixels; fullSizeEpisodePanelWidth divides it by the screen scale to get points.
constexpr double kGridLinePixels = 2.0;
constexpr double kRotateDelay = 0.1;
constexpr double kLeaveDelay = 0.05;
// The pan distance that sweeps the slider from one end to the other: a step of 200 adds 0.1.
constexpr double kPanSweep = 2000;
constexpr double kBrightnessStep = 0.03;
// How much shorter than the page a closed half-size panel is: on a page 667 high it measures 667 -
// 255 = 412.
constexpr double kClosedPanelGap = 211 + 44;
constexpr double kEpisoPanelHeight = 456;
constexpr double kVarietyPanelWidth = 350;
constexpr const char* kLockOnImage = "6-1-1 全屏播放界面锁屏开启icon";
constexpr const char* kLockOffImage = "6-1-1 全屏播放界面锁屏icon";

bool statusBarIsLandscape() {
    auto orientation = UIApplication::sharedApplication().statusBarOrientation;
    return orientation == UIInterfaceOrientation::LandscapeLeft ||
           orientation == UIInterfaceOrientation::LandscapeRight;
}

bool statusBarIsPortrait() {
    return UIApplication::sharedApplication().statusBarOrientation == UIInterfaceOrientation::Portrait;
}

// Forces the device's rotation; the windows follow where the page allows it.
void setDeviceOrientation(UIDeviceOrientation orientation) {
    UIDevice::currentDevice().setOrientation(orientation);
}

}  // namespace

// Five cells with a line on either side of each make six lines. At scale 2 a line is 1 point, so
// the width is 310 + 6 = 316; at scale 3 it is 314.
double QVPlayerViewController::fullSizeEpisodePanelWidth() {
    double line = kGridLinePixels / UIScreen::mainScreen().scale();
    return 5 * kEpisodeCell + 6 * line;
}

// Expects playerView, gestureView, bottomView and bufferView to exist already, since it uses them
// without creating them. The order in which subviews are added is also their stacking order, later
// ones on top.
void QVPlayerViewController::setupPlayPage() {
    auto self = std::static_pointer_cast<QVPlayerViewController>(shared_from_this());
    pageDelegates_ = std::make_shared<QVPlayerPageDelegates>(self);
    gestureView->delegate = pageDelegates_;

    topView = QVPlayerTopView::create();
    playerView->addSubview(topView);
    progressView = QVProgressToastView::initWithDuration(0, 0);
    progressView->setHidden(true);
    playerView->addSubview(progressView);
    lockButton = UIButton::buttonWithType(UIButtonType::Custom);
    lockButton->setImage(imageWithName(kLockOffImage), UIControlStateNormal);
    lockButton->setHidden(true);
    playerView->addSubview(lockButton);
    backButton = UIButton::buttonWithType(UIButtonType::Custom);
    backButton->setImage(imageWithName("6-2-4 播放器半屏返回icon"), UIControlStateNormal);
    view()->addSubview(backButton);

    double width = view()->bounds().size.width;
    // This frame is just a start value: the constraints below stretch the bar across the page and
    // make it 44 high. Its top hangs on the bottom of the video, so it moves along whenever
    // playerView is resized.
    bottomFunctionView = QVBottomFunctionView::create(CGRect{0, 0, 320, 50});
    bottomFunctionView->setBackgroundColor(UIColor::colorWithHexString("#222222"));
    bottomFunctionView->downloadButton->setEnabled(false);
    bottomFunctionView->delegate = pageDelegates_;
    view()->addSubview(bottomFunctionView);
    mas_makeConstraints(bottomFunctionView, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_bottom(playerView));
        make.left().equalTo(mas_left(view()));
        make.right().equalTo(mas_right(view()));
        make.height().equalTo(44.0);
    });

    commentTableView = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Grouped);
    commentTableView->setBackgroundColor(UIColor::whiteColor());
    // Rows take their height from their content; 145 is the estimate used until a row has been
    // measured.
    commentTableView->estimatedRowHeight = 145;
    commentTableView->rowHeight = UITableViewAutomaticDimension;
    commentTableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    commentTableView->registerClass(kSynopsisCellId, [](const std::string& identifier) {
        return QVDetailsSynopsisCell::create(UITableViewCellStyle::Default, identifier);
    });
    commentTableView->setDataSource(pageDelegates_);
    // Under the video: in the full size the video covers it.
    view()->insertSubviewBelow(commentTableView, playerView);
    setupComments();
    setupShare();

    halfsizeEpisoView = QVHalfsizeEpisoView::create(CGRect{0, 0, width, 50});
    halfsizeEpisoView->delegate = pageDelegates_;
    halfsizeEpisoView->setHidden(true);
    view()->addSubview(halfsizeEpisoView);
    zongyiEpisoView = QVDetailZongyiView::create(CGRect{0, 0, width, 50});
    zongyiEpisoView->delegate = pageDelegates_;
    zongyiEpisoView->setHidden(true);
    view()->addSubview(zongyiEpisoView);

    // The full-size panels start with an empty frame and hidden; remakeForHalfSize and
    // makeForEpisoSize later park them beyond the right edge.
    tvEpisoView = QVFullsizePlayEpisoView::create(CGRectZero, UITableViewStyle::Plain);
    tvEpisoView->episoDelegate = pageDelegates_;
    tvEpisoView->setHidden(true);
    view()->addSubview(tvEpisoView);
    zyEpisoView = QVFullsizeZongyiView::create(CGRectZero);
    zyEpisoView->delegate = pageDelegates_;
    zyEpisoView->setHidden(true);
    view()->addSubview(zyEpisoView);

    auto cover = std::make_shared<UIView>(
        CGRect{0, 50, view()->bounds().size.width, view()->bounds().size.height - 50});
    // The tag lets the cover be found again, as no field keeps it. It starts 50 below the top of
    // the page and is 50 shorter, so it ends exactly at the bottom.
    cover->tag = kLoadingCoverTag;
    cover->setHidden(true);
    view()->addSubview(cover);
    mas_makeConstraints(cover, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(view())).offset(50);
        make.width().equalTo(mas_width(view()));
        make.height().equalTo(mas_height(view())).offset(-50);
        make.centerX().equalTo(mas_centerX(view()));
    });
    loadHUD = std::make_shared<MBProgressHUD>(cover);
    // Touches pass through the HUD to the cover behind it. As the HUD leaves its parent when it
    // hides, it has to be added again before it can show once more.
    loadHUD->setUserInteractionEnabled(false);
    loadHUD->removeFromSuperViewOnHide = true;
    cover->addSubview(loadHUD);

    // Kept without a parent for now. While it is on screen it catches taps outside an open episode
    // panel, and tapToClearAction takes it off again.
    tapToClearGestureView = std::make_shared<UIView>();
    tapToClearGestureView->setBackgroundColor(UIColor::clearColor());
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // The page owns this view, which owns the recognizer and its action; a strong pointer to the
    // page here would close a cycle.
    tap->addTarget(shared_from_this(), [weak = weakSelf()](UIGestureRecognizer&) {
        if (auto alive = weak.lock()) {
            alive->tapToClearAction();
        }
    });
    tapToClearGestureView->addGestureRecognizer(tap);

    // The order matters. makeForCommonSize creates the constraints that remakeForHalfSize then
    // updates, and the comment table hangs on the bottom of playerView, which remakeForHalfSize
    // places. The actions need the buttons made above, and the countdown to hide the bars starts
    // last.
    makeForCommonSize();
    remakeForHalfSize();
    makeForEpisoSize();
    makeForCommentSize();
    setupPageActions();
    resetTopBottomHideTimer();
}

void QVPlayerViewController::setupPageActions() {
    std::weak_ptr<void> target = shared_from_this();
    auto weak = weakSelf();
    // Binds a method of the page to a control. The control stores the closure and the page owns
    // the control, so the closure holds the page weakly; otherwise neither would be released.
    auto on = [&](const std::shared_ptr<UIControl>& control, unsigned events,
                  void (QVPlayerViewController::*act)()) {
        control->addTarget(
            target,
            [weak, act](UIControl&) {
                if (auto alive = weak.lock()) {
                    ((*alive).*act)();
                }
            },
            events);
    };
    on(bottomView->playPauseButton, UIControlEventTouchUpInside, &QVPlayerViewController::playPauseAction);
    on(bottomView->rotateButton, UIControlEventTouchUpInside, &QVPlayerViewController::rotateAction);
    on(bottomView->nextEpisodeButton, UIControlEventTouchUpInside, &QVPlayerViewController::playNext);
    // A drag often ends with the finger off the bar. Without the outside event such a release
    // would neither seek nor restart the countdown that the touch-down below has stopped.
    on(bottomView->sliderProgressBar, UIControlEventTouchUpInside | UIControlEventTouchUpOutside,
       &QVPlayerViewController::progressAction);
    on(lockButton, UIControlEventTouchUpInside, &QVPlayerViewController::lockAction);
    on(backButton, UIControlEventTouchUpInside, &QVPlayerViewController::halfSizeBackAction);
    on(topView->backButton, UIControlEventTouchUpInside, &QVPlayerViewController::fullSizeBackAction);
    on(topView->moreButton, UIControlEventTouchUpInside, &QVPlayerViewController::moreAction);
    on(bottomView->episodeListButton, UIControlEventTouchUpInside, &QVPlayerViewController::episodeAction);
    auto& center = NotificationCenter::defaultCenter();
    auto resolutionList =
        center.addObserverForName(kShowResolutionListNotification, {}, [weak](const Notification&) {
            if (auto alive = weak.lock()) {
                alive->showPopResolution();
            }
        });
    auto rotation =
        center.addObserverForName(UIDeviceOrientationDidChangeNotification, {}, [weak](const Notification&) {
            if (auto alive = weak.lock()) {
                alive->orientationDidChange();
            }
        });
    // Holds no object, only a deleter: a shared_ptr built this way still runs it when the last
    // owner goes. The two observers are thus removed with the page, or as soon as the field is
    // given a new value.
    layoutObservations_ = std::shared_ptr<void>(nullptr, [resolutionList, rotation](void*) {
        NotificationCenter::defaultCenter().removeObserver(resolutionList);
        NotificationCenter::defaultCenter().removeObserver(rotation);
    });
    // Holding a bar control keeps the bars up.
    for (const std::shared_ptr<UIControl>& control : std::vector<std::shared_ptr<UIControl>>{
             lockButton, bottomView->sliderProgressBar, bottomView->playPauseButton, bottomView->rotateButton,
             bottomView->episodeListButton}) {
        on(control, UIControlEventTouchDown, &QVPlayerViewController::invalidateTopBottomHiddenTimer);
    }
}

// Calls op on those direct subviews of the container that implement Adopter. A view takes part in
// a size change by inheriting the interface and needs no registration; views nested deeper are not
// reached.
template <class Adopter>
static void forEachSizeAdopter(const std::shared_ptr<UIView>& container, void (Adopter::*op)()) {
    for (const auto& sub : container->subviews()) {
        if (auto adopter = std::dynamic_pointer_cast<Adopter>(sub)) {
            ((*adopter).*op)();
        }
    }
}

// Creates the constraints that hold in both sizes. Values that differ get a start value here,
// because mas_updateConstraints changes a constraint that exists: the height of topView starts at
// 0 and becomes 44 in the half size and 64 in the full size.
void QVPlayerViewController::makeForCommonSize() {
    auto page = view();
    mas_makeConstraints(gestureView, [&](MASConstraintMaker& make) { make.edges().equalTo(playerView); });
    mas_makeConstraints(backButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(page));
        make.top().equalTo(mas_top(page)).offset(20);
        make.height().equalTo(44.0);
        // Below the required priority, so the width gives way if a required constraint asks for
        // something else.
        make.width().equalTo(44.0).priority(900);
    });
    mas_makeConstraints(topView, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(playerView));
        make.left().equalTo(mas_left(playerView));
        make.right().equalTo(mas_right(playerView));
        make.height().equalTo(0.0);
    });
    mas_makeConstraints(bottomView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(playerView));
        make.right().equalTo(mas_right(playerView));
        make.bottom().equalTo(mas_bottom(playerView));
        make.height().equalTo(44.0);
    });
    for (const std::shared_ptr<UIView>& toast :
         std::vector<std::shared_ptr<UIView>>{bufferView, progressView}) {
        // The present size is frozen into the constraint, so both toasts must have their final
        // size before this runs.
        CGSize size = toast->bounds().size;
        mas_makeConstraints(toast, [&](MASConstraintMaker& make) {
            make.centerX().equalTo(mas_centerX(playerView));
            make.size().equalTo(size);
            make.top().equalTo(mas_top(toast->superview()));
        });
    }
    mas_makeConstraints(lockButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(playerView)).offset(10);
        make.centerY().equalTo(mas_centerY(lockButton->superview()));
        make.size().equalTo(CGSizeMake(44, 44));
    });
    forEachSizeAdopter<QVPlayerCommonSize>(playerView, &QVPlayerCommonSize::makeForCommonSize);
}

// Returns to the half size and closes what belongs to the full size: lock, pop-up menu and episode
// panels. It also runs during setup, so it can't assume that a full size came before. Remade
// constraints replace the old ones, which makes repeated calls harmless to the layout.
void QVPlayerViewController::remakeForHalfSize() {
    auto page = view();
    auto& app = UIApplication::sharedApplication();
    app.statusBarHidden = false;
    backButton->setHidden(false);
    mas_remakeConstraints(playerView, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(page)).offset(20);
        make.left().equalTo(mas_left(page));
        make.right().equalTo(mas_right(page));
        // 0.5625 is 9/16: a width of 320 gives a height of 180. With priority 999 the ratio yields
        // to a required constraint instead of conflicting with it.
        make.height().equalTo(mas_width(playerView)).multipliedBy(0.5625).priority(999);
    });
    // Settles the new frame of playerView before the views pinned to it are adjusted.
    page->layoutIfNeeded();
    mas_updateConstraints(topView, [&](MASConstraintMaker& make) { make.height().equalTo(44.0); });
    mas_updateConstraints(
        bufferView, [&](MASConstraintMaker& make) { make.top().equalTo(mas_top(playerView)).offset(70); });
    mas_updateConstraints(
        progressView, [&](MASConstraintMaker& make) { make.top().equalTo(mas_top(playerView)).offset(50); });
    lockButton->setHidden(true);
    // The lock applies to the full size. Left on, it would keep allowedOrientations at landscape
    // and go on blocking the pans.
    bLocked = false;
    removePopMenu();
    tvEpisoView->setHidden(true);
    zyEpisoView->setHidden(true);
    double panelWidth = fullSizeEpisodePanelWidth();
    mas_remakeConstraints(tvEpisoView, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(page));
        make.bottom().equalTo(mas_bottom(page));
        make.width().equalTo(panelWidth);
        // The two edges contradict each other on purpose. The left edge at 900 beats the right
        // edge at 100, so the panel sits just outside the video; the weaker one takes effect, with
        // the panel inside, once the stronger is lowered or gone.
        make.right().equalTo(mas_right(playerView)).priority(100);
        make.left().equalTo(mas_right(playerView)).priority(900);
    });
    forEachSizeAdopter<QVPlayerHalfSize>(playerView, &QVPlayerHalfSize::remakeForHalfSize);

    std::shared_ptr<UIView> panel = isShowZhongYiStyle()
                                        ? std::static_pointer_cast<UIView>(zongyiEpisoView)
                                        : std::static_pointer_cast<UIView>(halfsizeEpisoView);
    CGSize size = page->bounds().size;
    // Just below the page: on a page of 375 by 667 the frame starts at y 667 and is 412 high.
    CGRect closed{0, size.height, size.width, size.height - kClosedPanelGap};
    // The closing block runs after this method has returned, so it owns copies of the panel and
    // the frame, while the animation block may use references.
    UIView::animateWithDuration(
        kBarFadeSeconds, [&] { panel->setFrame(closed); },
        [panel, closed, weak = weakSelf()](bool) {
            // A panel opened again meanwhile stays.
            if (panel->frame() == closed) {
                panel->setHidden(true);
            }
            auto self = weak.lock();
            // The page may have been turned again during the fade, so the comment field returns
            // only if the status bar is still in portrait.
            if (self && self->writeCommentView &&
                UIApplication::sharedApplication().statusBarOrientation == UIInterfaceOrientation::Portrait) {
                self->writeCommentView->setHidden(false);
            }
        });
    bottomView->setIsFullscreen(false);
    page->layoutIfNeeded();
}

// Lets the video fill the page and puts away what belongs to the half size. Both rotateAction and
// viewWillTransitionToSize call it, so one turn may run it twice; it therefore sets states rather
// than toggling them.
void QVPlayerViewController::remakeForFullSize() {
    auto page = view();
    auto& app = UIApplication::sharedApplication();
    // With bLandscape set, the status bar keeps its present state.
    if (!bLandscape) {
        app.statusBarHidden = false;
        app.statusBarStyle = UIStatusBarStyle::LightContent;
    }
    halfsizeEpisoView->setHidden(true);
    zongyiEpisoView->setHidden(true);
    for (const auto& sub : page->subviews()) {
        if (sub->className() == "QVAccessFailView") {
            sub->setHidden(true);
        }
    }
    backButton->setHidden(true);
    // Views hanging on the bottom edge of the video, such as the function bar, are pushed off the
    // page by this.
    mas_remakeConstraints(playerView, [&](MASConstraintMaker& make) { make.edges().equalTo(page); });
    page->layoutIfNeeded();
    mas_updateConstraints(topView, [&](MASConstraintMaker& make) { make.height().equalTo(64.0); });
    mas_updateConstraints(
        bufferView, [&](MASConstraintMaker& make) { make.top().equalTo(mas_top(playerView)).offset(150); });
    mas_updateConstraints(
        progressView, [&](MASConstraintMaker& make) { make.top().equalTo(mas_top(playerView)).offset(115); });
    lockButton->setHidden(false);
    // Visible but still outside the right edge, so a panel can be brought in by changing its
    // constraints alone.
    tvEpisoView->setHidden(false);
    zyEpisoView->setHidden(false);
    forEachSizeAdopter<QVPlayerFullSize>(playerView, &QVPlayerFullSize::remakeForFullSize);
    bottomView->setIsFullscreen(true);
    if (writeCommentView) {
        writeCommentView->setHidden(true);
        // Ends editing so that the keyboard does not stay up over the video; the call on the page
        // below covers the other text inputs.
        writeCommentView->commentTextView->endEditing(true);
    }
    page->endEditing(true);
    page->layoutIfNeeded();
}

// Parks the panels out of sight: the two half-size ones start at the page's height, right below
// its bottom edge, and the variety panel begins where the page ends on the right. Opening one is
// then a matter of moving it.
void QVPlayerViewController::makeForEpisoSize() {
    auto page = view();
    CGSize size = page->bounds().size;
    halfsizeEpisoView->setFrame(CGRect{0, size.height, size.width, kEpisoPanelHeight});
    zongyiEpisoView->setFrame(CGRect{0, size.height, size.width, kEpisoPanelHeight});
    mas_makeConstraints(zyEpisoView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_right(page));
        make.top().equalTo(mas_top(page));
        make.bottom().equalTo(mas_bottom(page));
        make.width().equalTo(kVarietyPanelWidth);
    });
    page->layoutIfNeeded();
}

void QVPlayerViewController::makeForCommentSize() {
    auto page = view();
    mas_remakeConstraints(commentTableView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(page));
        make.right().equalTo(mas_right(page));
        // In the full size the video ends at the bottom of the page, so this top would lie 44
        // below the page while the table's bottom stays 50 above it, a height of -94. Priority 800
        // lets the top edge give way instead of conflicting.
        make.top().equalTo(mas_bottom(playerView)).offset(44).priority(800);
        make.bottom().equalTo(mas_bottom(page)).offset(-50);
    });
    page->layoutIfNeeded();
}

// The order of the tests is their precedence: a portrait-only state beats the lock, and the lock
// beats landscape-only. A local file may turn between both landscape sides, but once locked it is
// held to one.
unsigned QVPlayerViewController::allowedOrientations() const {
    if (isFullScreenDownload || bPortrait) {
        return UIInterfaceOrientationMaskPortrait;
    }
    if (bLocked) {
        return UIInterfaceOrientationMaskLandscapeLeft;
    }
    if (bLandscape || (parameterData && parameterData->isLocal)) {
        return UIInterfaceOrientationMaskLandscape;
    }
    return UIInterfaceOrientationMaskAllButUpsideDown;
}

// A width greater than the height means the full size: 667 by 375 does, while a square counts as
// half size.
void QVPlayerViewController::viewWillTransitionToSize(const CGSize& size) {
    if (size.height < size.width) {
        remakeForFullSize();
    } else {
        remakeForHalfSize();
    }
}

// Toggles between the two sizes, judged by the status bar and not by the device, which may be held
// differently. With the status bar upside down or unknown, it only restarts the countdown of the
// bars.
void QVPlayerViewController::rotateAction() {
    resetTopBottomHideTimer();
    auto orientation = UIApplication::sharedApplication().statusBarOrientation;
    auto weak = weakSelf();
    if (orientation == UIInterfaceOrientation::Portrait) {
        MobClick::event("halfscreen_switch");
        // The page may be closed during the delay, so the pointer is checked when the block runs.
        // From there on, alive keeps the page in existence while the animation block uses it by
        // reference.
        DispatchQueue::main().after(kRotateDelay, [weak] {
            auto alive = weak.lock();
            if (!alive) {
                return;
            }
            UIView::animateWithDuration(
                kBarFadeSeconds,
                [&] {
                    setDeviceOrientation(UIDeviceOrientation::LandscapeLeft);
                    alive->remakeForFullSize();
                },
                [weak](bool) {
                    if (auto done = weak.lock()) {
                        done->bottomView->setIsFullscreen(true);
                    }
                });
        });
    } else if (statusBarIsLandscape()) {
        MobClick::event("fullscreen_switch");
        DispatchQueue::main().after(kRotateDelay, [weak] {
            auto alive = weak.lock();
            if (!alive) {
                return;
            }
            UIView::animateWithDuration(
                kBarFadeSeconds,
                [&] {
                    // The device is turned first and the layout follows within the same animation,
                    // as on the way to the full size.
                    setDeviceOrientation(UIDeviceOrientation::Portrait);
                    alive->remakeForHalfSize();
                },
                [weak](bool) {
                    if (auto done = weak.lock()) {
                        done->bottomView->setIsFullscreen(false);
                    }
                });
        });
    }
}

void QVPlayerViewController::popPage() {
    // The departure clean-up runs once the pop has started, not inside the back action.
    auto weak = weakSelf();
    RunLoop::main().post([weak] {
        if (auto alive = weak.lock()) {
            alive->cleanupForExit();
        }
    });
    auto navigation = navigationController();
    // Pops only while this page is on top and has another below it. A second tap during the
    // transition thus can't take away the page underneath.
    if (navigation && navigation->viewControllers().size() > 1 &&
        navigation->topViewController().get() == this) {
        navigation->popViewControllerAnimated(true);
    }
}

// A local file has no half size to return to, so going back leaves the page; other videos turn
// back to the half size.
void QVPlayerViewController::fullSizeBackAction() {
    MobClick::event("fullscreen_back");
    if (parameterData && parameterData->isLocal) {
        if (currentErrorView && currentErrorView->className() == "QVPlayerReplayView") {
            removeErrorView();
        }
        auto weak = weakSelf();
        DispatchQueue::main().after(kLeaveDelay, [weak] {
            if (auto alive = weak.lock()) {
                // Portrait is set before the pop, so that the page underneath comes up upright.
                setDeviceOrientation(UIDeviceOrientation::Portrait);
                alive->popPage();
            }
        });
    } else {
        // Must be cleared before the turn: while it is set, allowedOrientations permits landscape
        // only and the page could not go to portrait.
        bLandscape = false;
        rotateAction();
    }
    MobClick::endLogPageView("Mob_full_play");
}

void QVPlayerViewController::fullSizeReplayAction() {
    // Same split as in fullSizeBackAction: a local file leaves the page, anything else turns.
    if (parameterData && parameterData->isLocal) {
        setDeviceOrientation(UIDeviceOrientation::Portrait);
        popPage();
    } else {
        rotateAction();
    }
}

void QVPlayerViewController::halfSizeBackAction() {
    popPage();
}

// The status bar is touched only outside portrait, since in portrait remakeForHalfSize has already
// made it visible.
void QVPlayerViewController::showTop() {
    bool portrait = statusBarIsPortrait();
    UIView::animateWithDuration(kBarFadeSeconds, [&] {
        if (!portrait) {
            UIApplication::sharedApplication().statusBarHidden = false;
        }
        topView->setAlpha(1);
        lockButton->setAlpha(1);
    });
}

void QVPlayerViewController::showBottom() {
    UIView::animateWithDuration(kBarFadeSeconds, [&] { bottomView->setAlpha(1); });
}

void QVPlayerViewController::hideTop(bool now) {
    // The countdown may run out when the page is no longer on screen. The status bar belongs to
    // the whole app, so hiding it then would take it from another page.
    if (!view()->superview()) {
        return;
    }
    auto hide = [this] {
        // Under an error view the status bar stays, although the player's own top bar and lock
        // button still go.
        if (!statusBarIsPortrait() && !currentErrorView) {
            UIApplication::sharedApplication().statusBarHidden = true;
        }
        topView->setAlpha(0);
        lockButton->setAlpha(0);
    };
    if (now) {
        hide();
    } else {
        UIView::animateWithDuration(kBarFadeSeconds, hide);
    }
}

void QVPlayerViewController::hideBottom(bool now) {
    if (now) {
        bottomView->setAlpha(0);
    } else {
        UIView::animateWithDuration(kBarFadeSeconds, [this] { bottomView->setAlpha(0); });
    }
}

// Drops a pending timer before it starts a new one, so at most one is running and each call grants
// the bars the full kBarsAutoHideSeconds again. The timer fires once and does not repeat.
void QVPlayerViewController::resetTopBottomHideTimer() {
    invalidateTopBottomHiddenTimer();
    auto weak = weakSelf();
    topBottomHideTimer = RunLoop::main().scheduleTimer(kBarsAutoHideSeconds, false, [weak](Timer&) {
        if (auto alive = weak.lock()) {
            alive->topBottomHideTimerAction();
        }
    });
}

// May be called at any time, also when no timer is pending. Nothing restarts the countdown by
// itself, so a caller that wants the bars to fade later has to call resetTopBottomHideTimer.
void QVPlayerViewController::invalidateTopBottomHiddenTimer() {
    if (topBottomHideTimer) {
        topBottomHideTimer->invalidate();
        topBottomHideTimer.reset();
    }
}

void QVPlayerViewController::topBottomHideTimerAction() {
    removePopMenu();
    hideTop(false);
    hideBottom(false);
    // Tells singleTap that the bars are gone, so that the next tap brings them back.
    bTopBottomHidden = true;
}

void QVPlayerViewController::lockScreen() {
    lockButton->setImage(imageWithName(kLockOnImage), UIControlStateNormal);
    bLocked = true;
    int device = static_cast<int>(UIDevice::currentDevice().orientation());
    // 3 and 4 are the two landscape values of UIDeviceOrientation. Held upright or lying flat, the
    // device leaves nothing saved, and unlockScreen then forces no turn.
    savedOrientation = device == 3 || device == 4 ? std::optional<int>(device) : std::nullopt;
    hideTop(false);
    hideBottom(false);
    hiddenDownloadToast();
}

void QVPlayerViewController::unlockScreen() {
    lockButton->setImage(imageWithName(kLockOffImage), UIControlStateNormal);
    // Released before the saved orientation is applied, because a locked page allows just one
    // landscape side and would refuse a turn to the other.
    bLocked = false;
    gestureView->setUserInteractionEnabled(true);
    if (savedOrientation) {
        setDeviceOrientation(static_cast<UIDeviceOrientation>(*savedOrientation));
    }
    showTop();
    showBottom();
    resetTopBottomHideTimer();
    // Cleared after use, so that an orientation saved for one lock is not applied after a later
    // one.
    savedOrientation.reset();
}

// The flag is flipped first to pick the branch; the method called then sets it to the same value
// again, so lockScreen and unlockScreen also work when called directly.
void QVPlayerViewController::lockAction() {
    bLocked = !bLocked;
    if (bLocked) {
        lockScreen();
    } else {
        unlockScreen();
    }
}

// Acts in the playing and paused states only; in another state a tap merely restarts the
// countdown. userPauseFlag records that the pause came from the user.
void QVPlayerViewController::playPauseAction() {
    resetTopBottomHideTimer();
    if (player->playPauseState() == kPlaying) {
        player->pause();
        isPlayBool = false;
        userPauseFlag = true;
    } else if (player->playPauseState() == kPaused) {
        player->play();
        isPlayBool = true;
    }
}

// Shared by the slider and the horizontal pan. The slider holds a fraction, so 0.5 of a video
// lasting 2400 seeks to 1200; at 1 there is nothing left to play and the next episode starts.
void QVPlayerViewController::seekOrPlayNext() {
    const auto& slider = bottomView->sliderProgressBar;
    if (slider->playedPercent() >= 1) {
        playNext();
    } else {
        player->seekTo(static_cast<double>(slider->playedPercent()) * slider->videoDuration());
    }
}

void QVPlayerViewController::progressAction() {
    resetTopBottomHideTimer();
    seekOrPlayNext();
}

// A horizontal pan runs through hpanStart, hpanWith and hpanEnd, and each ignores it while the
// screen is locked. The countdown is stopped so that the bars stay up during the pan; hpanEnd
// starts it again.
void QVPlayerViewController::hpanStart() {
    if (bLocked) {
        return;
    }
    progressView->setHidden(false);
    // Both toasts are centred near the top of the video and would overlap.
    bufferView->setHidden(true);
    progressView->startTime = static_cast<float>(player->timePlayed());
    invalidateTopBottomHiddenTimer();
}

// Each call adds its distance to the position already shown: from 0.5, an x of 100 leads to 0.55,
// and the clamp stops at either end. Only the slider, its time label and the toast move; the
// player seeks once, in hpanEnd.
void QVPlayerViewController::hpanWith(float x) {
    if (bLocked) {
        return;
    }
    const auto& slider = bottomView->sliderProgressBar;
    float percent = std::clamp(slider->playedPercent() + static_cast<float>(x / kPanSweep), 0.0f, 1.0f);
    slider->setPlayedPercent(percent);
    slider->playedTimeLabel->setText(
        QVVideoSlideProgressBar::timeText(static_cast<double>(percent) * slider->videoDuration()));
    slider->layoutIfNeeded();
    progressView->setProgress(percent);
}

void QVPlayerViewController::hpanEnd() {
    if (bLocked) {
        return;
    }
    // A pan dragged right to the end reaches 1 and so starts the next episode instead of seeking.
    seekOrPlayNext();
    progressView->setHidden(true);
    resetTopBottomHideTimer();
}

void QVPlayerViewController::rightVpanStart() {
    if (!bLocked) {
        player->readyVolume();
    }
}

void QVPlayerViewController::rightVpanWith(double dy) {
    if (!bLocked) {
        player->getSystemVolumeAdd(dy);
    }
}

// Only the sign of dy counts, not its size: a positive value lowers the brightness by 0.03, any
// other raises it. From 0.50, a dy of 12 gives 0.47. The clamp keeps the value between 0 and 1,
// and the hub then shows what was set.
void QVPlayerViewController::leftVpanWith(double dy) {
    if (bLocked) {
        return;
    }
    auto& screen = UIScreen::mainScreen();
    double brightness =
        std::clamp(screen.brightness() + (dy > 0 ? -kBrightnessStep : kBrightnessStep), 0.0, 1.0);
    screen.setBrightness(brightness);
    auto hub = BrightnessHub::sharedHub();
    hub->setBrightness(brightness);
    hub->addToWindow();
}

void QVPlayerViewController::singleTap() {
    auto& app = UIApplication::sharedApplication();
    // While locked, a tap shows or hides just the status bar and the lock button, which leaves a
    // way to unlock; the top and bottom bars are not touched.
    if (bLocked) {
        if (bTopBottomHidden) {
            UIView::animateWithDuration(kBarFadeSeconds, [&] { app.statusBarHidden = false; });
            resetTopBottomHideTimer();
            lockButton->setAlpha(1);
        } else {
            UIView::animateWithDuration(kBarFadeSeconds, [&] { app.statusBarHidden = true; });
            lockButton->setAlpha(0);
        }
    } else if (bTopBottomHidden) {
        showTop();
        showBottom();
        resetTopBottomHideTimer();
    } else {
        hideTop(false);
        hideBottom(false);
    }
    // Flipped last, as the branches above need the state from before the tap.
    bTopBottomHidden = !bTopBottomHidden;
}

// Moves the open episode panel back beyond the right edge. isShowZhongYiStyle tells which of the
// two panels is in use.
void QVPlayerViewController::tapToClearAction() {
    if (isShowZhongYiStyle()) {
        mas_updateConstraints(zyEpisoView,
                              [&](MASConstraintMaker& make) { make.left().equalTo(mas_right(view())); });
    } else {
        double panelWidth = fullSizeEpisodePanelWidth();
        // Remade and not updated, so the constraint that could hold the panel's right edge inside
        // the video is dropped along with the rest.
        mas_remakeConstraints(tvEpisoView, [&](MASConstraintMaker& make) {
            make.top().equalTo(mas_top(view()));
            make.bottom().equalTo(mas_bottom(view()));
            make.width().equalTo(panelWidth);
            make.left().equalTo(mas_right(playerView));
        });
    }
    // Left in place, the clear view would go on catching taps meant for the player.
    tapToClearGestureView->removeFromSuperview();
    episoViewFlag = false;
    view()->layoutIfNeeded();
}

void QVPlayerViewController::orientationDidChange() {
    // The device turns before the windows follow it: the status bar's side is read once they have.
    DispatchQueue::main().async([weak = weakSelf()] {
        auto alive = weak.lock();
        auto replay =
            alive ? std::dynamic_pointer_cast<QVPlayerReplayView>(alive->currentErrorView) : nullptr;
        if (replay && replay->superview()) {
            if (auto top = replay->topView.lock()) {
                // The replay view's own top bar is shown in landscape only.
                top->setHidden(!statusBarIsLandscape());
            }
        }
    });
    // Page views are counted by the device's position, with both portrait positions as half play.
    // Lying flat or unknown falls to the default and counts nothing.
    switch (UIDevice::currentDevice().orientation()) {
        case UIDeviceOrientation::LandscapeLeft:
        case UIDeviceOrientation::LandscapeRight:
            QVStatManager::defaultStat().pageviewStart(QVStatManager::kPageIdFullPlay, "-", "3");
            break;
        case UIDeviceOrientation::Portrait:
        case UIDeviceOrientation::PortraitUpsideDown:
            QVStatManager::defaultStat().pageviewStart(QVStatManager::kPageIdHalfPlay, "-", "3");
            break;
        default:
            break;
    }
}

void QVPlayerViewController::willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) {
    UIViewController::willMoveToParentViewController(parent);
    // A parent means the page is being added; only a null parent, on removal, goes on to restore
    // the bars.
    if (parent) {
        return;
    }
    auto navigation = navigationController();
    auto top = navigation ? navigation->topViewController() : nullptr;
    // With the search page on top, the navigation bar and status bar are left as they are.
    if (top && top->className() == "QVSearchViewController") {
        return;
    }
    if (navigation) {
        navigation->setNavigationBarHidden(false, true);
    }
    auto& app = UIApplication::sharedApplication();
    // The status bar is shared by the whole app, and the player hides it and turns it light, so
    // the default look is restored for the next page.
    app.statusBarHidden = false;
    app.statusBarStyle = UIStatusBarStyle::Default;
}
