#pragma once
// The part of the player screen that its views and menus work with: the fields they read and write, the
// screen operations they call (history, stop, network status) and the resolution change they trigger.
// The player screen derives from it; views hold it weakly.

#include <memory>
#include <optional>
#include <vector>

#include "App/API/QVEnumerations.h"
#include "Scenes/Player/Views/OvPlayer.h"
#include "Scenes/Player/Views/PlayerPopShadowLayer.h"
#include "platform/foundation/Disposable.h"

class QVPlayerBottomView;
class QVPlayerTopView;
class QVPopMenuController;

class QVPlayerScreenLink {
  public:
    virtual ~QVPlayerScreenLink() = default;

    OvPlayerPtr player;
    std::shared_ptr<QVPlayerBottomView> bottomView;
    std::shared_ptr<QVPlayerTopView> topView;
    // The levels of the current episode, the one playing and the one the user forced.
    std::optional<std::vector<QVResolution>> allResolutions;
    std::optional<QVResolution> currentResolution;
    std::optional<QVResolution> forceResolution;
    // Pause a new playback as soon as it starts.
    bool userPauseFlag = false;
    DisposablePtr reachDispose;
    PlayerPopShadowLayerPtr resolutionLayer;

    // The one arrow menu the screen may show. Emptying the slot unselects the bottom bar's resolution
    // button and the top bar's more button.
    const std::shared_ptr<QVPopMenuController>& popMenuController() const { return popMenuController_; }
    void setPopMenuController(std::shared_ptr<QVPopMenuController> menu);
    // Takes a shown arrow menu off the screen and empties the slot.
    void removePopMenu();

    // Whether the addresses of the current episode have been fetched (so a resolution list exists).
    virtual bool hasResolutionFetcher() const = 0;
    // The levels of the fetched addresses, in the fetch's order.
    virtual std::vector<QVResolution> fetchedResolutions() const = 0;
    virtual void saveRecord() = 0;
    // Stops playback and replaces the player by a new one.
    virtual void stop() = 0;
    // Plays, warns or shows the network error, by the network status.
    virtual void processNetworkStatus() = 0;

    // The user chose a level: remember it, keep the position, stop and play again at that level.
    static void changeResolution(const std::shared_ptr<QVPlayerScreenLink>& screen, QVResolution level);
    // One item per level of the episode, highest first, the playing one selected; choosing an item plays
    // its own level (a level listed twice still plays that level).
    static std::vector<PlayerPopMenuItemPtr> setupResolutionItems(
        const std::shared_ptr<QVPlayerScreenLink>& screen);
    // An arrow menu (not attached) of the episode's levels, highest first, the playing one selected,
    // pointing down; a row plays its own level.
    static std::shared_ptr<QVPopMenuController> createResolutionPopMenu(
        const std::shared_ptr<QVPlayerScreenLink>& screen);
    // The resolution panel, 160 pt wide and as high as the screen, slid into `window`; nothing without
    // levels.
    static void showPopResolution(const std::shared_ptr<QVPlayerScreenLink>& screen, const UIViewPtr& window);

  private:
    std::shared_ptr<QVPopMenuController> popMenuController_;
};
