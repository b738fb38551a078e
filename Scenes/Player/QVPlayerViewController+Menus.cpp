/*
 * Opens the side panels of the player page and carries out the taps made in the "more" panel.
 * Panels go through openSidePanel, which builds a layer from the given items, keeps it in the
 * member passed as slot and shows it on a window. Rows of the "more" panel hold the page weakly
 * and call the moreMenu methods. Those methods test the page's state first, so a tap that can't be
 * served ends in a toast or does nothing, and a usage event is sent only once the tests pass.
 */
#include "Scenes/Player/QVPlayerViewController.h"

#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "platform/vendor/UMeng.h"

namespace {

constexpr double kSidePanelWidth = 160;
constexpr double kMenuToastSeconds = 2;

}  // namespace

// slot refers to a member of the page, so a new panel replaces the layer kept from the previous
// opening.
void QVPlayerViewController::openSidePanel(std::vector<PlayerPopMenuItemPtr> items,
                                           PlayerPopMenuViewStyle kind, PlayerPopShadowLayerPtr& slot) {
    // A page whose view is in no window falls back on the key window. With neither, the bars and
    // slot stay untouched.
    std::shared_ptr<UIView> window = view()->window();
    if (!window) {
        window = UIWindow::keyWindow();
    }
    if (!window) {
        return;
    }
    if (kind != PlayerPopMenuViewStyle::DownloadResolution) {
        hideTop(true);
        hideBottom(true);
        bTopBottomHidden = true;
    }
    slot = PlayerPopShadowLayer::create(std::move(items), kind, kSidePanelWidth,
                                        UIScreen::mainScreen().bounds().size.height);
    slot->showAt(window, true);
}

void QVPlayerViewController::showPopResolution() {
    auto self = std::static_pointer_cast<QVPlayerScreenLink>(
        std::static_pointer_cast<QVPlayerViewController>(shared_from_this()));
    auto items = QVPlayerScreenLink::setupResolutionItems(self);
    if (items.empty()) {
        return;
    }
    openSidePanel(std::move(items), PlayerPopMenuViewStyle::Resolution, resolutionLayer);
}

void QVPlayerViewController::moreAction() {
    auto weak = weakSelf();
    // The row helper may take weak by reference because it is used only within this call. The tap
    // handler outlives the call, so it copies weak.
    auto row = [&weak](const char* title, const std::string& image, void (QVPlayerViewController::*act)()) {
        return std::make_shared<PlayerPopMenuItem>(title, image, [weak, act] {
            if (auto alive = weak.lock()) {
                ((*alive).*act)();
            }
        });
    };
    std::vector<PlayerPopMenuItemPtr> items{
        row("缓存", "3-2 全屏播放点击更多下载icon", &QVPlayerViewController::moreMenuDownload),
        row("收藏", isFavor ? "3-2 全屏播放点击更多收藏成功" : "3-2 全屏播放点击更多收藏icon",
            &QVPlayerViewController::moreMenuFavourite),
        row("分享", "3-2 全屏播放点击更多分享icon", &QVPlayerViewController::moreMenuShare),
    };
    openSidePanel(std::move(items), PlayerPopMenuViewStyle::MoreOptions, moreOptionLayer);
}

void QVPlayerViewController::moreMenuDownload() {
    // A copy already on the phone is said so even before the album details arrive.
    std::string vid;
    // curIndex counts from 1: with three entries, 3 reads midArray[2], while 0 or 4 leaves vid
    // empty.
    if (curIndex >= 1 && static_cast<std::size_t>(curIndex) <= midArray.size()) {
        vid = midArray[static_cast<std::size_t>(curIndex - 1)];
    }
    if (isVideoDownloaded(vid)) {
        showToastMessage(kAlreadyDownloadedText, view(), kMenuToastSeconds);
        return;
    }
    if (!detailsModel) {
        return;
    }
    if (detailsModel->downloadFlag == 0) {
        showToastMessage(kNotDownloadableText, view(), kMenuToastSeconds);
        return;
    }
    // Without parameterData the queue can't be asked, so this test is skipped and the resolution
    // panel opens.
    if (parameterData && QVDownloadController::shared().videoInQueue(parameterData->gaid, vid)) {
        showToastMessage(kAlreadyQueuedText, view(), kMenuToastSeconds);
        return;
    }
    MobClick::event("fullscreen_download");
    showDownloadResolutionSideBar();
}

void QVPlayerViewController::moreMenuFavourite() {
    if (!detailsModel) {
        return;
    }
    MobClick::event("fullscreen_collection");
    isFavorJudge();
}

void QVPlayerViewController::moreMenuShare() {
    if (!detailsModel) {
        return;
    }
    openShareSheet(true);
}
