// Sharing the episode on display: the report and the sheet from the function bar and the more menu, the
// shared content and the outcome toasts.

#include "App/API/TovikAPI.h"
#include "App/View/ImageLoader.h"
#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Player/QVPlayerShareHost.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Share/QVShareContainerView.h"
#include "Scenes/Share/QVShareImage.h"
#include "Scenes/Share/QVShareReportModel.h"
#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIImage.h"

namespace {

constexpr double kShareToastSeconds = 1.5;
// The orientation locks of a share are let go this long after its outcome.
constexpr double kShareUnlockSeconds = 0.3;

// The app a share manager names by the platform value it reports (1 and 5 WeChat, 2 and 4 QQ).
std::string playerShareAppName(int platform) {
    if (platform == 1 || platform == 5) {
        return "微信";
    }
    // Other values, 6 and 7 among them, give 微博.
    return platform == 2 || platform == 4 ? "QQ" : "微博";
}

}  // namespace

// The host stands between the share code and the page and passes each call on. It holds the page
// weakly while the page owns the host, so the two do not keep each other alive, and a call that
// comes after the page has closed is dropped.
void QVPlayerShareHost::chooseSharePlatform(int shareType) {
    if (auto page = page_.lock()) {
        page->chooseSharePlatform(shareType);
    }
}

void QVPlayerShareHost::shareCompleteWithResult(bool success) {
    if (auto page = page_.lock()) {
        page->shareCompleteWithResult(success);
    }
}

void QVPlayerShareHost::appNotInstalledForShareType(int shareType) {
    if (auto page = page_.lock()) {
        page->appNotInstalledForShareType(shareType);
    }
}

void QVPlayerShareHost::appNotSupportedForShareType(int shareType) {
    if (auto page = page_.lock()) {
        page->appNotSupportedForShareType(shareType);
    }
}

void QVPlayerViewController::setupShare() {
    // shared_from_this needs the page to be owned by a shared_ptr already, so this cannot run from
    // the constructor.
    shareHost_ = std::make_shared<QVPlayerShareHost>(
        std::static_pointer_cast<QVPlayerViewController>(shared_from_this()));
    shareView = std::make_shared<QVShareContainerView>(CGRect{0, 0, 320, 50});
    shareView->setDelegate(shareHost_);
}

QVShareReportItem QVPlayerViewController::shareReportItem() const {
    QVShareReportItem item;
    // A page opened on downloads reports shareVid; otherwise curIndex 3 reads midArray[2]. With
    // curIndex outside the list, the item keeps its default id.
    if (parameterData && parameterData->isLocal) {
        item.id = shareVid;
    } else if (curIndex >= 1 && static_cast<std::size_t>(curIndex) <= midArray.size()) {
        item.id = midArray[static_cast<std::size_t>(curIndex - 1)];
    }
    if (parameterData) {
        item.type = static_cast<std::int64_t>(parameterData->type);
        item.cid = parameterData->cid;
        item.source = parameterData->source;
        item.aid = parameterData->gaid;
    }
    return item;
}

void QVPlayerViewController::openShareSheet(bool fullSize) {
    if (!detailsModel) {
        return;
    }
    // The portrait lock covers just the showing of the sheet and is dropped right after it. For a
    // full-size share bLandscape is set instead and stays until shareCompleteWithResult clears it.
    bPortrait = !fullSize;
    QVShareReportModel::shared().report(shareReportItem());
    if (shareView) {
        shareView->shareShow(view(), true);
    }
    bPortrait = false;
    bLandscape = fullSize;
}

// Builds the title, text and link for the episode at curIndex and passes them on with an image
// where one is used. Without an album, with curIndex out of range or with a null episode it
// returns without sharing.
void QVPlayerViewController::chooseSharePlatform(int shareType) {
    if (!detailsModel || curIndex < 1 || static_cast<std::size_t>(curIndex) > detailsModel->videos.size()) {
        return;
    }
    const auto& episode = detailsModel->videos[static_cast<std::size_t>(curIndex - 1)];
    if (!episode) {
        return;
    }
    std::string title = episode->title;
    // Platforms 1 and 5 get a text made from the episode title, the others the album's
    // description.
    std::string description = shareType == 1 || shareType == 5 ? QVShareContainerView::getWeChatDesc(title)
                                                               : detailsModel->description;
    std::string id;
    std::int64_t kind = 0;
    if (parameterData) {
        // A video is shared by its own id, other content by its album id.
        id = parameterData->type == QVFeedItemContentType::Video ? parameterData->gvid : parameterData->gaid;
        kind = static_cast<std::int64_t>(parameterData->type);
    }
    // For id "abc" and kind 2 the link ends in "/tovik/share?id=abc&type=2".
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    // The kind's raw value is already one above its place in the list of kinds.
    std::string link =
        (hosts ? hosts->share : std::string()) + "/tovik/share?id=" + id + "&type=" + std::to_string(kind);
    auto self = std::static_pointer_cast<QVPlayerViewController>(shared_from_this());
    std::shared_ptr<QVShareDelegate> outcome = shareHost_;
    // These two platforms are given no image, so they share at once without the load below.
    if (shareType == 6 || shareType == 7) {
        QVAuthorizeCoordinator::share(shareType, title, description, link, nullptr, self, outcome);
        return;
    }
    auto weak = weakSelf();
    std::string address = episode->image;
    // The work outlives this call, so the strings are copied into the closure and the page is held
    // weakly; if the page closes before the image arrives, nothing is shared.
    DispatchQueue::global().async([weak, address, shareType, title, description, link] {
        ImageLoader::sharedLoader()->imageForUrl(
            address, [weak, shareType, title, description, link](UIImagePtr image, const std::string&) {
                auto page = weak.lock();
                if (!page) {
                    return;
                }
                // A null image is replaced by the fallback, so a failed load does not stop the
                // share.
                QVAuthorizeCoordinator::share(shareType, title, description, link,
                                              image ? image : shareFallbackImage(), page, page->shareHost_);
            });
    });
}

void QVPlayerViewController::shareCompleteWithResult(bool success) {
    auto weak = weakSelf();
    // The locks outlast the result by 0.3 seconds, while the toast is queued without a delay.
    DispatchQueue::main().after(kShareUnlockSeconds, [weak] {
        if (auto page = weak.lock()) {
            page->bPortrait = false;
            page->bLandscape = false;
        }
    });
    // UIKit views may be touched on the main thread alone, so the toast is sent there whichever
    // thread reports the result.
    DispatchQueue::main().async([weak, success] {
        if (auto page = weak.lock()) {
            showToastMessage(success ? "分享成功" : "分享失败", page->view(), kShareToastSeconds);
        }
    });
}

void QVPlayerViewController::appNotInstalledForShareType(int shareType) {
    auto weak = weakSelf();
    // shareType is copied into the closure, and the app name is worked out from it when the toast
    // is shown.
    DispatchQueue::main().async([weak, shareType] {
        if (auto page = weak.lock()) {
            showToastMessage("抱歉，您未安装" + playerShareAppName(shareType) + "客户端", page->view(),
                             kShareToastSeconds);
        }
    });
}

void QVPlayerViewController::appNotSupportedForShareType(int shareType) {
    auto weak = weakSelf();
    DispatchQueue::main().async([weak, shareType] {
        if (auto page = weak.lock()) {
            showToastMessage("当前" + playerShareAppName(shareType) + "版本过低，暂不能支持分享",
                             page->view(), kShareToastSeconds);
        }
    });
}
