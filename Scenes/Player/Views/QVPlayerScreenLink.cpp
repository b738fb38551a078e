#include "Scenes/Player/Views/QVPlayerScreenLink.h"

#include <algorithm>

#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/Player/Views/QVResolutionTitle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIScreen.h"
#include "stream/QVResolution.h"

namespace {

std::vector<QVResolution> screenLevelsHighestFirst(std::vector<QVResolution> levels) {
    std::stable_sort(levels.begin(), levels.end(), [](QVResolution a, QVResolution b) {
        return static_cast<int>(a) > static_cast<int>(b);
    });
    return levels;
}

}  // namespace

void QVPlayerScreenLink::changeResolution(const std::shared_ptr<QVPlayerScreenLink>& screen,
                                          QVResolution level) {
    if (!screen) {
        return;
    }
    UserDefaults::standardUserDefaults()->setInteger(static_cast<long>(level), kPreferredResolutionKey);
    screen->userPauseFlag = false;
    bool hasAddress = screen->player && screen->player->videoUrl().has_value();
    if (hasAddress) {
        screen->userPauseFlag = screen->player->state() == OvPlayer::kStatePaused;
        screen->saveHistory();
    }
    screen->stop();
    if (screen->reachDispose) {
        screen->reachDispose->dispose();
        screen->reachDispose = nullptr;
    }
    screen->forceResolution = level;
    std::weak_ptr<QVPlayerScreenLink> weak = screen;
    DispatchQueue::main().async([weak] {
        if (auto alive = weak.lock()) {
            alive->processNetworkStatus();
        }
    });
    if (!screen->userPauseFlag && screen->player) {
        screen->player->play();
    }
}

std::vector<PlayerPopMenuItemPtr> QVPlayerScreenLink::setupResolutionItems(
    const std::shared_ptr<QVPlayerScreenLink>& screen) {
    std::vector<PlayerPopMenuItemPtr> items;
    if (!screen || !screen->allResolutions || screen->allResolutions->empty()) {
        return items;
    }
    std::weak_ptr<QVPlayerScreenLink> weak = screen;
    for (QVResolution level : screenLevelsHighestFirst(*screen->allResolutions)) {
        auto item = std::make_shared<PlayerPopMenuItem>(QVResolutionTitle(level), "", [weak, level] {
            auto alive = weak.lock();
            if (!alive || !alive->hasResolutionFetcher()) {
                return;
            }
            auto fetched = alive->fetchedResolutions();
            if (std::find(fetched.begin(), fetched.end(), level) == fetched.end()) {
                return;
            }
            alive->currentResolution = level;
            if (alive->bottomView) {
                alive->bottomView->setCurrentResolution(level);
            }
            changeResolution(alive, level);
        });
        // Marked directly: marking through the setter would run the choice.
        if (screen->currentResolution == level) {
            item->markSelected();
        }
        items.push_back(item);
    }
    return items;
}

void QVPlayerScreenLink::showPopResolution(const std::shared_ptr<QVPlayerScreenLink>& screen,
                                           const UIViewPtr& window) {
    auto items = setupResolutionItems(screen);
    if (items.empty() || !window) {
        return;
    }
    if (screen->topView) {
        screen->topView->setHidden(true);
    }
    if (screen->bottomView) {
        screen->bottomView->setHidden(true);
    }
    screen->resolutionLayer =
        PlayerPopShadowLayer::create(std::move(items), PlayerPopMenuViewStyle::Resolution, 160,
                                     UIScreen::mainScreen().bounds().size.height);
    screen->resolutionLayer->showAt(window, true);
}
