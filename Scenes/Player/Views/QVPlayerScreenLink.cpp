/*
 * Offers the episode's resolutions in two forms, an arrow menu and a side panel, and carries out
 * the choice. Both lists are sorted the same way, and both check a tapped level against the
 * fetched ones before they update the current level and call changeResolution. That call saves the
 * position, stops the player and starts again at the forced level. The callbacks hold the screen
 * weakly, since the screen can itself own the menu or panel that holds them.
 */
#include "Scenes/Player/Views/QVPlayerScreenLink.h"

#include <algorithm>

#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/Player/Views/QVPopMenuController.h"
#include "Scenes/Player/Views/QVResolutionTitle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIScreen.h"
#include "stream/QVResolution.h"

namespace {

// Takes the list by value, so the sort leaves the screen's own list in its order. Levels compare
// by their enum number, and a level listed twice ends up in neighbouring rows.
std::vector<QVResolution> screenLevelsHighestFirst(std::vector<QVResolution> levels) {
    std::stable_sort(levels.begin(), levels.end(), [](QVResolution a, QVResolution b) {
        return static_cast<int>(a) > static_cast<int>(b);
    });
    return levels;
}

}  // namespace

// Only emptying the slot touches the buttons; storing a menu leaves their selected state to the
// caller. Passing null when the slot is already empty still unselects both.
void QVPlayerScreenLink::setPopMenuController(std::shared_ptr<QVPopMenuController> menu) {
    popMenuController_ = std::move(menu);
    if (popMenuController_) {
        return;
    }
    if (bottomView && bottomView->resolutionListButton) {
        bottomView->resolutionListButton->setSelected(false);
    }
    if (topView && topView->moreButton) {
        topView->moreButton->setSelected(false);
    }
}

// The menu leaves the screen before the slot is emptied, because the slot may hold the reference
// needed to reach it.
void QVPlayerScreenLink::removePopMenu() {
    if (popMenuController_) {
        popMenuController_->remove();
    }
    setPopMenuController(nullptr);
}

// The level stays with its row: a fetch that lists a level twice, or levels the row list lacks, cannot
// shift a choice onto another level.
std::shared_ptr<QVPopMenuController> QVPlayerScreenLink::createResolutionPopMenu(
    const std::shared_ptr<QVPlayerScreenLink>& screen) {
    // Without a screen or a level list the caller gets an empty menu, not null, with its arrow
    // direction untouched.
    auto menu = std::make_shared<QVPopMenuController>();
    if (!screen || !screen->allResolutions) {
        return menu;
    }
    std::weak_ptr<QVPlayerScreenLink> weak = screen;
    auto levels = screenLevelsHighestFirst(*screen->allResolutions);
    for (size_t i = 0; i < levels.size(); ++i) {
        QVResolution level = levels[i];
        // With a level listed twice the later row wins: for sorted levels 3, 2, 2 and a current
        // level of 2, selectedIndex ends as 2. If the current level is not listed, the index keeps
        // its initial value.
        if (screen->currentResolution == level) {
            menu->selectedIndex = static_cast<long>(i);
        }
        auto item = std::make_shared<QVMenuItem>();
        item->title = QVResolutionTitle(level);
        item->action = [weak, level](long) {
            auto alive = weak.lock();
            if (!alive) {
                return;
            }
            // The menu closes first, so it disappears even when the checks below reject the
            // choice.
            alive->removePopMenu();
            if (!alive->hasResolutionFetcher()) {
                return;
            }
            // The fetched list is read at tap time, since it may have changed after the menu was
            // built. A level no longer in it is dropped without touching playback.
            auto fetched = alive->fetchedResolutions();
            if (std::find(fetched.begin(), fetched.end(), level) == fetched.end()) {
                return;
            }
            alive->currentResolution = level;
            if (alive->bottomView) {
                alive->bottomView->setCurrentResolution(level);
            }
            changeResolution(alive, level);
        };
        menu->menuItems.push_back(item);
    }
    // Direction 2 makes arrowFrame put the arrow under the table's bottom edge.
    menu->arrowDirection = 2;
    return menu;
}

// The order matters: stop() replaces the player, so the address, the paused state and the position
// must all be taken from the old player beforehand. The level is stored as the preference even
// when there is no player or address.
void QVPlayerScreenLink::changeResolution(const std::shared_ptr<QVPlayerScreenLink>& screen,
                                          QVResolution level) {
    if (!screen) {
        return;
    }
    UserDefaults::standardUserDefaults()->setInteger(static_cast<long>(level), kPreferredResolutionKey);
    screen->userPauseFlag = false;
    bool hasAddress = screen->player && screen->player->videoUrl().has_value();
    if (hasAddress) {
        // A user who had paused stays paused: the flag is then true, play() is skipped below, and
        // the next playback pauses as it starts. Without an address the flag stays false.
        screen->userPauseFlag = screen->player->state() == OvPlayer::kStatePaused;
        screen->saveRecord();
    }
    screen->stop();
    if (screen->reachDispose) {
        screen->reachDispose->dispose();
        screen->reachDispose = nullptr;
    }
    screen->forceResolution = level;
    std::weak_ptr<QVPlayerScreenLink> weak = screen;
    // Queued on the main queue, so the network check runs after this function and its caller have
    // returned. The weak reference lets the screen go away in between, in which case nothing
    // happens.
    DispatchQueue::main().async([weak] {
        if (auto alive = weak.lock()) {
            alive->processNetworkStatus();
        }
    });
    // By now this is the player that stop() put in place, not the one whose state was read above.
    if (!screen->userPauseFlag && screen->player) {
        screen->player->play();
    }
}

// The panel's counterpart of createResolutionPopMenu. Here each row equal to the current level is
// marked, so a level listed twice shows two marked rows.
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
    // A null screen also yields an empty list, so the check below covers it before the screen is
    // used. The bars are hidden only once it is certain that a panel will appear.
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
