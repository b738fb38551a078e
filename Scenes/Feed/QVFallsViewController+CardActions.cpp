// Favour and share on a feed card.

#include <chrono>
#include <ctime>

#include "App/API/Models/QVFavorItem.h"
#include "App/API/Models/QVFeedItem.h"
#include "App/API/Models/QVFeedResponse.h"
#include "App/API/TovikAPI.h"
#include "App/AppDelegate.h"
#include "App/View/ImageLoader.h"
#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Favorite/QVCollectedAidsManager.h"
#include "Scenes/Favorite/QVFavorModel.h"
#include "Scenes/Favorite/QVFavoriteController.h"
#include "Scenes/Feed/QVFallsViewController.h"
#include "Scenes/Login/QVInitialLoginViewController.h"
#include "Scenes/Share/QVShareImage.h"
#include "Scenes/Share/QVShareReportModel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIImage.h"
#include "platform/vendor/UMeng.h"

namespace {

// Uses the device's local time zone, so the day changes at the user's midnight.
std::string favourDateToday() {
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    // localtime_r writes into the caller's struct and so shares no static buffer with other
    // threads.
    localtime_r(&now, &local);
    // The formatted date takes ten characters and a terminator, which fits for four-digit years.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The favourites entry of a card, dated today and tagged with the list's bucket and request id.
QVFavorItem favourRecordOf(const QVFeedItem& card, const QVFeedResponse& list) {
    QVFavorItem record;
    record.title = card.title;
    record.contentType = card.contentType;
    record.categoryId = card.categoryId;
    record.categoryName = card.categoryName;
    record.image = card.image;
    record.date = favourDateToday();
    record.source = card.source;
    record.bucket = list.bucket;
    record.seid = list.reid;
    record.aid = card.aid;
    return record;
}

// The name the share outcome toasts give a platform.
std::string shareAppName(int shareType) {
    // Several share types lead to the same app. A type not listed gives an empty name, and the
    // toast then simply lacks one.
    switch (shareType) {
        case 1:
        case 5:
            return "微信";
        case 2:
            return "微博";
        case 3:
        case 4:
            return "QQ";
        default:
            return "";
    }
}

}  // namespace

// Each card is its own section, so the section number is the index into the list. The list may
// have shrunk since the touch, hence the range check; callers must handle null for no selection or
// an outdated one.
std::shared_ptr<QVFeedItem> QVFallsViewController::selectedCard() {
    if (!selectedIndexPath) {
        return nullptr;
    }
    auto section = selectedIndexPath->section();
    const auto& items = feedModel->items;
    if (section < 0 || section >= static_cast<long>(items.size())) {
        return nullptr;
    }
    return items[static_cast<size_t>(section)];
}

void QVFallsViewController::favorButtonAction(UIControl& button) {
    // The event is counted before the checks, so a touch that leads to nothing still counts.
    MobClick::event("feed_fav_btn");
    auto card = selectedCard();
    // Other content types cannot be kept as favourites, so their touches end here.
    if (!card || (card->contentType != QVFeedItemContentType::Album &&
                  card->contentType != QVFeedItemContentType::Video)) {
        return;
    }
    // The button comes as a reference, but the replies arrive later, so a weak pointer is taken
    // from its shared owner. This requires that the button is held by a shared_ptr.
    auto b = std::static_pointer_cast<UIControl>(button.shared_from_this());
    std::weak_ptr<QVFallsViewController> weak =
        std::static_pointer_cast<QVFallsViewController>(shared_from_this());
    std::weak_ptr<UIControl> weakButton = b;
    auto delegate = AppDelegate::shared();
    if (!delegate) {
        return;
    }
    // A logged-out user is asked to log in first, and the button changes only once that has
    // succeeded. The card itself is captured, not its index, so a later selection or refresh
    // cannot redirect the action.
    if (!delegate->isLogin()) {
        if (auto login = std::dynamic_pointer_cast<QVInitialLoginViewController>(delegate->loginVC.lock())) {
            login->loginCompletionHandler([weak, weakButton, card](bool success) {
                auto self = weak.lock();
                auto button = weakButton.lock();
                if (!success || !self || !button) {
                    return;
                }
                button->setSelected(true);
                self->addFavour(button, card);
            });
        }
        return;
    }
    if (!b->isSelected()) {
        // The button shows the new state at once; addFavour later sets it to the real outcome.
        b->setSelected(true);
        addFavour(b, card);
        return;
    }
    QVFavorItem record = favourRecordOf(*card, *feedModel);
    // Removal names the entry by the card's aid, which a record for adding does not need.
    record.favorId = card->aid;
    auto& favours = QVFavorModel::shared();
    favours.removeCollection(record);
    favours.completeHandler = [weak, weakButton, card](const std::optional<std::string>& code, int kind) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // Either of these two codes counts as removed; any other outcome goes on to the failure
        // toast.
        if (kind == QVFavorModel::kRemove && code && (*code == "0" || *code == "00002")) {
            if (auto button = weakButton.lock()) {
                // Unlike adding, removal changes the button only after the service has confirmed
                // it.
                button->setSelected(false);
            }
            // The id leaves the shared set first, because setupFeedItems recomputes each card's
            // flag from that set.
            QVCollectedAidsManager::sharedInstance()->removeItem(card->aid);
            self->setupFeedItems(true);
            return;
        }
        showToastMessage("取消失败", self->view(), 1);
    };
}

void QVFallsViewController::addFavour(const std::shared_ptr<UIControl>& button,
                                      const std::shared_ptr<QVFeedItem>& card) {
    QVFavorItem record = favourRecordOf(*card, *feedModel);
    // An album is stored with the id of its first video. A video card, or an album without videos,
    // leaves vid at its default.
    if (card->contentType == QVFeedItemContentType::Album && !card->videos.empty() && card->videos.front()) {
        record.vid = card->videos.front()->id;
    }
    std::weak_ptr<QVFallsViewController> weak =
        std::static_pointer_cast<QVFallsViewController>(shared_from_this());
    std::weak_ptr<UIControl> weakButton = button;
    QVFavoriteController::shared()->addFavor(record, [weak, weakButton, card](bool success) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (auto button = weakButton.lock()) {
            // On failure this takes back the selected state that was set before the request went
            // out.
            button->setSelected(success);
        }
        if (!success) {
            showToastMessage("收藏失败", self->view(), 0.5);
            return;
        }
        // The set must hold the new id before setupFeedItems reads it, otherwise the reload would
        // draw the card as not collected.
        QVCollectedAidsManager::sharedInstance()->insertItem(card->aid);
        self->setupFeedItems(true);
    });
}

void QVFallsViewController::shareButtonAction(UIControl&) {
    MobClick::event("feed_share_btn");
    auto card = selectedCard();
    if (!card) {
        return;
    }
    // The platform is chosen in a later call, so the card is remembered here rather than read
    // again from the selection.
    shareFeed = card;
    QVShareReportItem report;
    // A card without a first video is still reported, with an empty id.
    report.id = card->videos.empty() || !card->videos.front() ? std::string() : card->videos.front()->id;
    // The report uses 2 for a recommended video and 1 for everything else.
    report.type = card->recType == QVFeedItemRecType::Video ? 2 : 1;
    report.cid = card->categoryId;
    report.bucket = feedModel->bucket;
    report.seid = feedModel->reid;
    report.source = card->source;
    report.aid = card->id;
    QVShareReportModel::shared().report(report);
    shareView->shareShow(view(), true);
}

void QVFallsViewController::chooseSharePlatform(int shareType) {
    // The local pointer keeps this card alive even if another share replaces shareFeed.
    auto card = shareFeed;
    if (!card) {
        return;
    }
    std::string text = card->title;
    std::string description;
    // Types 1 and 5 take the WeChat wording and type 2 the card's own description, while the
    // remaining types share the default recommendation text.
    if (shareType == 1 || shareType == 5) {
        description = QVShareContainerView::getWeChatDesc(card->title);
    } else if (shareType == 2) {
        description = card->description;
    } else {
        description = QVShareContainerView::getDefaultRecommandStr(card->title);
    }
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    // The kind goes out as its raw value, one above its place in the list of kinds.
    std::string link = (hosts ? hosts->share : std::string()) + "/tovik/share?id=" + card->id +
                       "&type=" + std::to_string(static_cast<std::int64_t>(card->contentType));
    std::weak_ptr<QVFallsViewController> weak =
        std::static_pointer_cast<QVFallsViewController>(shared_from_this());
    std::string address = card->image;
    // Everything the share needs is copied into the block, so neither the card nor the controller
    // is read off the main thread. The weak pointer lets a page that has gone away drop the share.
    DispatchQueue::global().async([weak, address, shareType, text, description, link] {
        ImageLoader::sharedLoader()->imageForUrl(
            address, [weak, shareType, text, description, link](UIImagePtr image, const std::string&) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                // A picture that cannot be had does not stop the share.
                QVAuthorizeCoordinator::share(shareType, text, description, link,
                                              image ? image : shareFallbackImage(), self,
                                              std::shared_ptr<QVShareDelegate>(self, self.get()));
            });
    });
}

void QVFallsViewController::shareCompleteWithResult(bool success) {
    showToastMessage(success ? "分享成功" : "分享失败", view(), 1.5);
}

// The share type is turned into the app's name, so types 3 and 4 both ask for "QQ".
void QVFallsViewController::appNotInstalledForShareType(int shareType) {
    showToastMessage("抱歉，您未安装" + shareAppName(shareType) + "客户端", view(), 1.5);
}

void QVFallsViewController::appNotSupportedForShareType(int shareType) {
    showToastMessage("当前" + shareAppName(shareType) + "版本过低，暂不能支持分享", view(), 1.5);
}
