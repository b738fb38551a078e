/*
 * Saves the episode being watched, with its album's data and the position reached, to the shared
 * history controller. saveRecord first rules out states with nothing worth storing, then fills one
 * QVHistoryItem from detailsModel, parameterData and the player. An earlier record of the same
 * episode serves as the fallback for the position.
 */
#include "Scenes/Player/QVPlayerViewController.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "App/API/Models/HistoryItem.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Player/Views/QVPlayerNeterrorView.h"
#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"

namespace {

// The decimal value of a text; 0 when it does not start with a number.
std::int64_t historyNumber(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

// The pointer alone proves nothing: the view must also be visible and still attached to a parent.
// A null currentErrorView fails the cast and ends the test there.
bool QVPlayerViewController::showsNetErrorView() const {
    return std::dynamic_pointer_cast<QVPlayerNeterrorView>(currentErrorView) &&
           !currentErrorView->isHidden() && currentErrorView->superview();
}

void QVPlayerViewController::saveRecord() {
    // A failed play must not overwrite the last good position.
    if (showsNetErrorView() || !detailsModel || curIndex < 1) {
        return;
    }
    const auto& album = *detailsModel;
    std::string albumId = parameterData ? parameterData->gaid : std::string();
    // curIndex may equal the size but not exceed it: with 12 videos, 12 reads videos[11] below and
    // 13 returns here.
    if (static_cast<long>(album.videos.size()) < curIndex || (albumId.empty() && album.videos.empty())) {
        return;
    }
    auto history = QVHistoryController1::shared();
    QVHistoryItem item;
    item.id = albumId;
    item.contentType = albumId.empty() ? QVHistoryItemContentType::Video : QVHistoryItemContentType::Album;
    // The fraction is cut off, so 95.8 is stored as 95; without a player it is 0.
    item.duration = static_cast<std::int64_t>(std::trunc(player ? player->duration() : 0));
    item.playEpisode = curIndex;
    item.episodeNum = historyNumber(album.isEnd == "1" ? album.episoNum : album.episoLatest);
    item.title = album.title;
    item.label = album.categoryName;
    // An album played from its downloads names itself as its downloads do.
    if (parameterData && parameterData->isLocal && !parameterData->downloadLocal.empty() &&
        parameterData->downloadLocal.front()) {
        item.label = parameterData->downloadLocal.front()->label;
    }
    const auto& episode = album.videos[static_cast<std::size_t>(curIndex - 1)];
    auto playable = std::make_shared<QVPlayableItem>();
    playable->id = episode->gvid;
    playable->title = episode->title;
    playable->image = episode->image;
    playable->order = historyNumber(episode->order);
    item.videos.push_back(playable);
    item.image = episode->image.empty() ? album.image : episode->image;
    item.source = album.source;
    item.channelId = std::to_string(album.categoryId);
    // Looked up before the new item is added, because its playTime is reused when the player has
    // not advanced yet. Storing 0 in that case would lose the earlier position; with no earlier
    // record the position becomes 1.
    auto stored = history->dbHistoryObject(episode->gvid, albumId);
    if (player && player->timePlayed() > 0) {
        item.playTime = player->timePlayed();
    } else if (auto previous = stored ? stored->history() : nullptr) {
        item.playTime = previous->playTime;
    } else {
        item.playTime = 1;
    }
    item.recordDate = std::chrono::time_point_cast<QVDate::duration>(std::chrono::system_clock::now());
    history->addHistoryItem(std::make_shared<QVHistoryItem>(std::move(item)));
}
