/*
 * Turns what the screens report into statistics dispatches. The reporting methods end in sendStat,
 * which keeps the dispatch in the records list and passes types 0 to 6 to sendRecord, where the
 * matching request is built and started; tracker events go to QVStatTrackerBridge instead. The
 * page methods move oldPageId and curPageId before they build their pairs, and plays and
 * recommendations read "ref" from the same chain, so the order of page reports decides what later
 * records carry. The feed methods send nothing themselves: they fill itemsRecommend and remember
 * in vidsRec_ what has been reported.
 */
#include "Scenes/Stat/QVStatManager.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "App/API/Models/QVFeedItem.h"
#include "Scenes/Stat/QVStatBaseRequest.h"
#include "Scenes/Stat/QVStatRecords.h"
#include "Scenes/Stat/QVStatTrackerBridge.h"

#include "platform/foundation/RunLoop.h"
#include "platform/vendor/UMeng.h"

std::string QVStatRecord::value(const std::string& key) const {
    // The first match wins for a repeated key, and "" can mean either an absent key or an empty
    // value.
    for (const auto& [name, text] : pairs) {
        if (name == key) {
            return text;
        }
    }
    return "";
}

// The instance lives until the process ends, which matters because the completion handlers made in
// sendRecord hold its address.
QVStatManager& QVStatManager::defaultStat() {
    static QVStatManager manager;
    return manager;
}

// Assigning into the same object keeps references obtained from defaultStat valid; the set of
// reported cards is emptied too.
void QVStatManager::reset() {
    *this = QVStatManager();
}

std::string QVStatManager::addressForStatistics(const std::string& address) {
    // "a/b?k=1" becomes "a/b"; without a '?' find returns npos and substr keeps the whole address.
    return address.substr(0, address.find('?'));
}

// Clears only the state of one playback: the page chain, reid, playTimes and liveId carry on into
// the next play.
void QVStatManager::resetStates() {
    isMJRefresh = false;
    beginTime = 0;
    lastVideoState = 3;
    bufferTimes = 0;
    videoUrlStr = "-";
    vtype = "-";
    retryTimes = 0;
    videoTime = 0;
    hasSearchResult = -1;
    playDuration = 0;
}

void QVStatManager::sendStat(const QVStatPairs& pairs, int type, bool tracker) {
    // The tracker receives lastVideoState as it stands at this moment, so a caller must update it
    // before sending.
    if (tracker) {
        QVStatTrackerBridge::shared().send(pairs, type, lastVideoState);
    }
    records.push_back({type, tracker, pairs});
    // Each call adds one record, so removing one is enough to hold the limit: at 2001 the oldest
    // goes.
    if (records.size() > kKeptRecords) {
        records.pop_front();
    }
    // The range test depends on the record types staying contiguous from 0 to 6. A higher type
    // without the tracker flag is kept in the list but sent nowhere.
    if (!tracker && type >= kRecordPageClick && type <= kRecordError) {
        sendRecord(pairs, type);
    }
}

namespace {

// The request of a record type with the caller's pairs; a later pair of the same key wins.
template <typename Record, typename Request>
std::shared_ptr<QVGetBaseRequest> statRequestFor(const QVStatPairs& pairs) {
    QVParams extra;
    for (const auto& [key, text] : pairs) {
        extra[key] = text;
    }
    // The default-constructed record supplies the fields the caller left out, and the extras
    // replace the rest by key.
    return std::make_shared<Request>(Record(), extra);
}

}  // namespace

void QVStatManager::sendRecord(const QVStatPairs& pairs, int type) {
    std::shared_ptr<QVGetBaseRequest> request;
    switch (type) {
        case kRecordPageClick:
            request = statRequestFor<QVStatPageClickItem, QVStatPageClickRequest>(pairs);
            break;
        case kRecordPageExposure:
            request = statRequestFor<QVStatPageExposureItem, QVStatPageExposureRequest>(pairs);
            break;
        case kRecordRecommend:
            request = statRequestFor<QVStatRecommendItem, QVStatRecommendRequest>(pairs);
            break;
        case kRecordPlay:
            request = statRequestFor<QVStatPlayItem, QVStatPlayRequest>(pairs);
            break;
        case kRecordQuery:
            request = statRequestFor<QVStatQueryItem, QVStatQueryRequest>(pairs);
            break;
        case kRecordEnvironment:
            request = statRequestFor<QVStatEnvirInfoItem, QVStatEnvirRequest>(pairs);
            break;
        // Only kRecordError arrives here, because sendStat lets no type outside 0 to 6 through; a
        // new type needs its own case above.
        default:
            request = statRequestFor<QVStatErrorItem, QVStatErrorRequest>(pairs);
            break;
    }
    // Fire and forget: whatever the reply or failure, the request is released once it has ended.
    const QVGetBaseRequest* key = request.get();
    // Stored before the start, so that a completion running at once still finds its entry to
    // erase. The handler captures the raw pointer only as a map key, which leaves ownership with
    // inFlight_.
    inFlight_[key] = request;
    request->startRequest([this, key](const std::any&, std::shared_ptr<Error>) { inFlight_.erase(key); });
}

void QVStatManager::sendWithReference(const std::string& givenReid, const QVStatPairs& exParams, int type) {
    // The id is stored in the shared reid, not just used for this record, so it stays current
    // until another report replaces it.
    reid = givenReid;
    QVStatPairs pairs{{"ref", oldPageId}, {"seid", reid}};
    // With ref "A" and seid "r1", the given pairs ref "B" and x "7" produce ref "B", seid "r1", x
    // "7". Added pairs are searched too, so a key given twice keeps its first position and its
    // last value.
    for (const auto& [key, text] : exParams) {
        bool replaced = false;
        for (auto& entry : pairs) {
            if (entry.first == key) {
                entry.second = text;
                replaced = true;
            }
        }
        if (!replaced) {
            pairs.emplace_back(key, text);
        }
    }
    sendStat(pairs, type, false);
}

void QVStatManager::logPlay(const std::string& givenReid, const QVStatPairs& exParams) {
    sendWithReference(givenReid, exParams, kRecordPlay);
}

void QVStatManager::logQuery(const QVStatPairs& params) {
    sendStat(params, kRecordQuery, false);
}

void QVStatManager::logError(const QVStatPairs& params) {
    sendStat(params, kRecordError, false);
}

void QVStatManager::logRecommend(const std::string& givenReid, const QVStatPairs& exParams) {
    sendWithReference(givenReid, exParams, kRecordRecommend);
}

int QVStatManager::statTypeForPlayEvent(const std::string& word) {
    if (word == "play") {
        return 9;
    }
    if (word == "block") {
        return 10;
    }
    if (word == "eblock") {
        return 11;
    }
    if (word == "finished") {
        return 12;
    }
    if (word == "timing" || word == "time") {
        return 13;
    }
    // Any other word, including the empty one, counts as type 8.
    return 8;
}

void QVStatManager::statBDSDKLog(const QVStatPairs& params) {
    std::string word;
    // The loop runs to the end, so the last "ac" decides; without one the word stays empty and the
    // type is 8.
    for (const auto& [key, text] : params) {
        if (key == "ac") {
            word = text;
        }
    }
    sendStat(params, statTypeForPlayEvent(word), true);
}

void QVStatManager::pageviewStart(const std::string& pageId, const std::string& givenReid,
                                  const std::string& acode) {
    // The recommend page on arrival from launch and the empty search result have no analytics page view.
    if (!(pageId == kPageIdRecommend && acode == "1") && pageId != kPageIdSearchResult) {
        MobClick::beginLogPageView(getMobPageName(pageId));
    }
    // From "-", opening the recommend page and then the movie page leaves the recommend id in
    // oldPageId and the movie id in curPageId. Reporting the current page again must not move the
    // chain, or the page would become its own "ref".
    if (pageId != curPageId && pageId != flagFromBg) {
        oldPageId = curPageId;
        curPageId = pageId;
    }
    reid = givenReid;
    sendStat({{"pageid", curPageId}, {"ref", oldPageId}, {"seid", reid}, {"acode", acode}},
             kRecordPageExposure, false);
}

void QVStatManager::uploadLivePageExplosure(std::int64_t station) {
    pageviewStart(getLiveStationPageId(station), "-", "3");
}

void QVStatManager::pageviewClick(const std::string& pageId, std::int64_t rank, const std::string& givenReid,
                                  const QVStatPairs& otherParams) {
    // A tap can move the chain as well, so a click from a page that was not announced before still
    // gets the right "ref"; this must happen before the pairs are built.
    if (pageId != curPageId) {
        oldPageId = curPageId;
        curPageId = pageId;
    }
    reid = givenReid;
    QVStatPairs pairs{{"pageid", curPageId},
                      {"ref", oldPageId},
                      {"rank", rank == -1 ? std::string("-") : std::to_string(rank)},
                      {"seid", reid}};
    for (const auto& param : otherParams) {
        auto same = std::find_if(pairs.begin(), pairs.end(),
                                 [&param](const auto& entry) { return entry.first == param.first; });
        if (same != pairs.end()) {
            same->second = param.second;
        } else {
            pairs.emplace_back(param.first, param.second);
        }
    }
    sendStat(pairs, kRecordPageClick, false);
}

namespace {

// A card counts as reported by its first video; a card without one by its album.
std::string reportedKey(const QVFeedItem& item) {
    // The "album:" prefix keeps an album id from matching a video id with the same text: album 12
    // gives "album:12", video 12 gives "12". A null first video also falls back to the album.
    return item.videos.empty() || !item.videos.front() ? "album:" + item.id : item.videos.front()->id;
}

}  // namespace

void QVStatManager::addRecommendItems(const std::vector<std::shared_ptr<QVFeedItem>>& items) {
    // Each report starts afresh, so a card seen again is never counted twice.
    itemsRecommend.clear();
    for (const auto& item : items) {
        // insert reports true only for a key not yet in the set, so one step both tests and marks
        // the card; of two cards in the list with the same first video, only the earlier stays.
        if (item && vidsRec_.insert(reportedKey(*item)).second) {
            itemsRecommend.push_back(item);
        }
    }
}

void QVStatManager::addFirstRecommendItems(const std::vector<std::shared_ptr<QVFeedItem>>& items) {
    itemsRecommend.clear();
    // The limit counts positions, not cards: a null among the first two is skipped and the third
    // does not move up. Unlike addRecommendItems, a card reported earlier is still included.
    for (size_t i = 0; i < items.size() && i < 2; ++i) {
        if (items[i]) {
            itemsRecommend.push_back(items[i]);
            vidsRec_.insert(reportedKey(*items[i]));
        }
    }
}

std::string QVStatManager::getPageId(std::int64_t channelId) {
    switch (channelId) {
        case static_cast<std::int64_t>(ChannelID::Recommend):
            return kPageIdRecommend;
        case static_cast<std::int64_t>(ChannelID::TVPLAY):
            return kPageIdTeleplay;
        case static_cast<std::int64_t>(ChannelID::Movie):
            return kPageIdMovie;
        case static_cast<std::int64_t>(ChannelID::Cartoon):
            return kPageIdCartoon;
        case static_cast<std::int64_t>(ChannelID::VARIETY):
            return kPageIdVariety;
        case static_cast<std::int64_t>(ChannelID::Record):
            return kPageIdRecord;
        default:
            return "-";
    }
}

std::string QVStatManager::getLiveStationPageId(std::int64_t station) {
    // Station 1 has the third list's id and station 2 the second's.
    switch (station) {
        case 1:
            return "00S002004_3";
        case 2:
            return "00S002004_2";
        case 3:
            return "00S002004_4";
        case 4:
            return "00S002004_5";
        default:
            return "00S002004_1";
    }
}

std::string QVStatManager::getMobPageName(const std::string& pageId) {
    static const std::map<std::string, std::string> names{
        {kPageIdInterest, "Mob_interest"},
        {kPageIdRecommend, "Mob_recmand"},
        {kPageIdMovie, "Mob_movie"},
        {kPageIdTeleplay, "Mob_teleplay"},
        {kPageIdCartoon, "Mob_cartoon"},
        {kPageIdVariety, "Mob_variety"},
        {kPageIdRecord, "Mob_record"},
        {kPageIdRank, "Mob_rank"},
        {kPageIdRankDetail, "Mob_rank_detail"},
        {"00S002003", "Mob_topic"},
        {kPageIdTopicDetail, "Mob_topic_detail"},
        {kPageIdLive, "Mob_live"},
        {kPageIdHalfPlay, "Mob_half_play"},
        {kPageIdFullPlay, "Mob_full_play"},
        {kPageIdEditUserinfo, "Mob_edit_userinfo"},
        {kPageIdFavorite, "Mob_favor"},
        {kPageIdPlayHistory, "Mob_play_history"},
        {kPageIdMessage, "Mob_message"},
        {kPageIdDownload, "Mob_download"},
        {kPageIdDownloading, "Mob_downloading"},
        {kPageIdSetting, "Mob_setting"},
        {kPageIdAboutUs, "Mob_about_us"},
    };
    auto found = names.find(pageId);
    return found == names.end() ? "Mob_recmand" : found->second;
}

std::int64_t QVStatManager::getIdx(std::int64_t section, std::int64_t row) {
    return (section + 1) * (row + 1) - 1;
}

// Both bases are taken on the first call, and later results advance with the loop's clock alone.
// With a wall base of 1000000 ms and a loop base of 5.0 s, a loop time of 7.5 s gives 1002500.
double statNowMilliseconds() {
    static const double wallBase =
        static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count());
    static const double loopBase = RunLoop::main().now();
    return wallBase + (RunLoop::main().now() - loopBase) * 1000.0;
}
