/*
 * Keeps the collect button of the player page in step with the favourites model, and turns taps on
 * the function bar into actions. A tap on collect disables the button and leads to an add or a
 * remove, picked by isFavor; the matching finish method enables the button again and stores the
 * new state. Requests go through the shared QVFavorModel, whose completeHandler is replaced for
 * each request, so the finish methods compare the kind of an answer before they read its value.
 */
#include "Scenes/Player/QVPlayerViewController.h"

#include <ctime>

#include "App/GlobalSingleton.h"
#include "App/QVShellRegistry.h"
#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Favorite/QVCollectedAidsManager.h"
#include "Scenes/Favorite/QVFavorModel.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/vendor/UMeng.h"

namespace {

constexpr double kFavourToastSeconds = 1;

// Button numbers start at 1: index 3 reads events[2], "halfscreen_collection_btn". An index such
// as 0 or 5 gives the empty string, which the caller takes as "no such button". Both results are
// statics, so the returned reference stays valid.
const std::string& functionBarEvent(std::int64_t index) {
    static const std::string none;
    static const std::string events[] = {"halfscreen_comment", "halfscreen_download_btn",
                                         "halfscreen_collection_btn", "halfscreen_share_btn"};
    return index >= 1 && index <= 4 ? events[index - 1] : none;
}

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Ten characters and the terminator fit for a four-digit year.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

}  // namespace

// The bar is created in setupPlayPage; before that, the state is kept in isFavor alone.
void QVPlayerViewController::showFavourState() {
    if (bottomFunctionView) {
        bottomFunctionView->setIsFavor(isFavor);
        bottomFunctionView->collectButton->setSelected(isFavor);
    }
}

void QVPlayerViewController::checkFavourite() {
    if (!parameterData) {
        return;
    }
    QVFavorItem item;
    item.contentType = parameterData->type;
    item.favorId =
        parameterData->type == QVFeedItemContentType::Album ? parameterData->gaid : parameterData->gvid;
    auto& model = QVFavorModel::shared();
    model.checkCollection(item);
    auto weak = weakSelf();
    // The model is shared and can outlive the page. The weak pointer keeps a stored handler from
    // holding the page alive, and a late answer is dropped.
    model.completeHandler = [weak](const std::optional<std::string>& value, int kind) {
        if (auto alive = weak.lock()) {
            alive->favouriteCheckFinished(value, kind);
        }
    };
}

void QVPlayerViewController::favouriteCheckFinished(const std::optional<std::string>& value, int kind) {
    if (kind != QVFavorModel::kCheck) {
        return;
    }
    // Only "0" means collected. An empty optional compares unequal, so a missing answer counts as
    // not collected.
    isFavor = value == "0";
    showFavourState();
}

void QVPlayerViewController::isFavorJudge() {
    if (!parameterData) {
        return;
    }
    auto weak = weakSelf();
    if (!GlobalSingleton::userinfoModel()) {
        auto& shell = QVShellRegistry::shared();
        auto login = shell.initialLoginScreen ? shell.initialLoginScreen() : nullptr;
        // With no login screen to present, no answer will come, so the button that the tap
        // disabled is given back here.
        if (!login) {
            bottomFunctionView->collectButton->setUserInteractionEnabled(true);
            return;
        }
        if (shell.onLoginFinished) {
            // After a successful login the method starts again from the top, now with user info,
            // and goes on to the add or remove. A failed login just enables the button.
            shell.onLoginFinished(login, [weak](bool success) {
                auto alive = weak.lock();
                if (!alive) {
                    return;
                }
                if (success) {
                    alive->isFavorJudge();
                } else {
                    alive->bottomFunctionView->collectButton->setUserInteractionEnabled(true);
                }
            });
        }
        presentViewController(UINavigationController::create(login), true);
        return;
    }
    const auto& data = *parameterData;
    QVFavorItem item;
    if (detailsModel) {
        // curIndex counts from 1: 3 reads videos[2]. For 0 the slot is -1, and title and image
        // stay unset while the album's own fields are still filled in.
        long slot = curIndex - 1;
        if (slot >= 0 && slot < static_cast<long>(detailsModel->videos.size())) {
            const auto& episode = detailsModel->videos[static_cast<std::size_t>(slot)];
            item.title = episode->title;
            item.image = episode->image;
        }
        item.categoryName = detailsModel->categoryName;
        item.source = detailsModel->source;
    }
    item.contentType = data.type;
    item.categoryId = data.cid;
    item.aid = data.gaid;
    item.date = today();
    auto& model = QVFavorModel::shared();
    if (isFavor) {
        if (data.type == QVFeedItemContentType::Subject) {
            item.favorId = data.topic_id;
        } else if (data.type == QVFeedItemContentType::Album) {
            item.favorId = data.gaid;
        } else {
            item.favorId = data.gvid;
        }
        model.removeCollection(item);
        model.completeHandler = [weak](const std::optional<std::string>& value, int kind) {
            if (auto alive = weak.lock()) {
                alive->favouriteRemoveFinished(value, kind);
            }
        };
    } else {
        item.favorId = data.gvid;
        model.addCollection(item);
        model.completeHandler = [weak](const std::optional<std::string>& value, int kind) {
            if (auto alive = weak.lock()) {
                alive->favouriteAddFinished(value, kind);
            }
        };
    }
}

void QVPlayerViewController::favouriteAddFinished(const std::optional<std::string>& value, int kind) {
    bottomFunctionView->collectButton->setUserInteractionEnabled(true);
    if (kind != QVFavorModel::kAdd) {
        return;
    }
    // Two codes count as success. An empty optional differs from both, so a missing answer takes
    // the failure path.
    if (value != "0" && value != "20001") {
        showToastMessage(kFavourAddFailedText, view(), kFavourToastSeconds);
        isFavor = false;
        return;
    }
    isFavor = true;
    auto weak = weakSelf();
    // The button is redrawn in a later turn of the main queue and shows isFavor as it is by then.
    DispatchQueue::main().async([weak] {
        if (auto alive = weak.lock()) {
            alive->showFavourState();
        }
    });
    if (parameterData) {
        // Reached only after success, so a failed add leaves the collected ids untouched;
        // favouriteRemoveFinished mirrors this.
        QVCollectedAidsManager::sharedInstance()->insertItem(parameterData->gaid);
    }
}

void QVPlayerViewController::favouriteRemoveFinished(const std::optional<std::string>& value, int kind) {
    bottomFunctionView->collectButton->setUserInteractionEnabled(true);
    if (kind != QVFavorModel::kRemove) {
        return;
    }
    if (value != "0" && value != "00002") {
        showToastMessage(kFavourRemoveFailedText, view(), kFavourToastSeconds);
        isFavor = true;
        return;
    }
    isFavor = false;
    auto weak = weakSelf();
    DispatchQueue::main().async([weak] {
        if (auto alive = weak.lock()) {
            alive->showFavourState();
        }
    });
    if (parameterData) {
        QVCollectedAidsManager::sharedInstance()->removeItem(parameterData->gaid);
    }
}

void QVPlayerViewController::halfPlayViewFunctionChoose(std::int64_t index) {
    const std::string& event = functionBarEvent(index);
    if (!detailsModel || event.empty()) {
        return;
    }
    if (index == 3) {
        // Disabled before isFavorJudge runs: a second tap can't start another request while one is
        // pending, and isFavorJudge may enable the button again before it returns.
        bottomFunctionView->collectButton->setUserInteractionEnabled(false);
        MobClick::event(event);
        isFavorJudge();
        return;
    }
    MobClick::event(event);
    if (index == 1) {
        scrollToComments();
    }
    if (index == 2) {
        // Stops the countdown first, so the bars don't fade out while the download is being
        // handled.
        invalidateTopBottomHiddenTimer();
        downloadFromFunctionBar();
    }
    if (index == 4) {
        openShareSheet(false);
    }
}
