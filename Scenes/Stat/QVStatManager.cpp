#include "Scenes/Stat/QVStatManager.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "App/API/Models/QVFeedItem.h"
#include "Scenes/Stat/QVStatTrackerBridge.h"

#include "platform/foundation/RunLoop.h"
#include "platform/vendor/UMeng.h"

std::string QVStatRecord::value(const std::string& key) const {
    for (const auto& [name, text] : pairs) {
        if (name == key) {
            return text;
        }
    }
    return "";
}

QVStatManager& QVStatManager::defaultStat() {
    static QVStatManager manager;
    return manager;
}

void QVStatManager::reset() {
    *this = QVStatManager();
}

std::string QVStatManager::addressForStatistics(const std::string& address) {
    return address.substr(0, address.find('?'));
}

void QVStatManager::resetStates() {
    isMJRefresh = false;
    beginTime = 0;
    lastVideoState = 3;
    bufferTimes = 0;
    videoUrlStr = "-";
    vtype = "-";
    retryTimes = 0;
    videoTime = 0;
    playDuration = 0;
}

void QVStatManager::sendStat(const QVStatPairs& pairs, int type, bool tracker) {
    if (tracker) {
        QVStatTrackerBridge::shared().send(pairs, type, lastVideoState);
    }
    records.push_back({type, tracker, pairs});
    if (records.size() > kKeptRecords) {
        records.pop_front();
    }
}

void QVStatManager::sendWithReference(const std::string& givenReid, const QVStatPairs& exParams, int type) {
    reid = givenReid;
    QVStatPairs pairs{{"ref", oldPageId}, {"seid", reid}};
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
    return 8;
}

void QVStatManager::pageviewStart(const std::string& pageId, const std::string& givenReid,
                                  const std::string& acode) {
    if (pageId != curPageId) {
        // The first page view after launch and the search results have no analytics page of their own.
        if (!(pageId == "00S002001" && acode == "1") && pageId != "00S002007_1") {
            MobClick::beginLogPageView(getMobPageName(pageId));
        }
        oldPageId = curPageId.empty() ? oldPageId : curPageId;
        curPageId = pageId;
    }
    reid = givenReid;
    sendStat({{"pageid", pageId}, {"ref", oldPageId}, {"seid", reid}, {"acode", acode}}, kRecordPageExposure,
             false);
}

void QVStatManager::pageviewClick(const std::string& pageId, std::int64_t rank, const std::string& givenReid,
                                  const QVStatPairs& otherParams) {
    if (pageId != curPageId) {
        oldPageId = curPageId;
        curPageId = pageId;
    }
    reid = givenReid;
    QVStatPairs pairs{{"pageid", curPageId},
                      {"ref", oldPageId},
                      {"rank", rank == -1 ? std::string("-") : std::to_string(rank)},
                      {"seid", reid}};
    for (const auto& [key, text] : otherParams) {
        auto same = std::find_if(pairs.begin(), pairs.end(),
                                 [&key](const auto& entry) { return entry.first == key; });
        if (same != pairs.end()) {
            same->second = text;
        } else {
            pairs.emplace_back(key, text);
        }
    }
    sendStat(pairs, kRecordPageClick, false);
}

namespace {

// A card counts as reported by its first video; a card without one by its album.
std::string reportedKey(const QVFeedItem& item) {
    return item.videos.empty() || !item.videos.front() ? "album:" + item.id : item.videos.front()->id;
}

}  // namespace

void QVStatManager::addRecommendItems(const std::vector<std::shared_ptr<QVFeedItem>>& items) {
    // Each report starts afresh, so a card seen again is never counted twice.
    itemsRecommend.clear();
    for (const auto& item : items) {
        if (item && vidsRec_.insert(reportedKey(*item)).second) {
            itemsRecommend.push_back(item);
        }
    }
}

void QVStatManager::resetRecommendItems(const std::vector<std::shared_ptr<QVFeedItem>>& items) {
    itemsRecommend.clear();
    for (size_t i = 0; i < items.size() && i < 2; ++i) {
        if (items[i]) {
            itemsRecommend.insert(itemsRecommend.begin(), items[i]);
            vidsRec_.insert(reportedKey(*items[i]));
        }
    }
}

std::string QVStatManager::getMobPageName(const std::string& pageId) {
    static const std::map<std::string, std::string> names{
        {"00S002000_2", "Mob_interest"},     {"00S002001", "Mob_recmand"},
        {"00S002001_1", "Mob_movie"},        {"00S002001_2", "Mob_teleplay"},
        {"00S002001_3", "Mob_cartoon"},      {"00S002001_4", "Mob_variety"},
        {"00S002001_8", "Mob_record"},       {"00S002002", "Mob_rank"},
        {"00S002002_1", "Mob_rank_detail"},  {"00S002003", "Mob_topic"},
        {"00S002003_1", "Mob_topic_detail"}, {"00S002004", "Mob_live"},
        {kPageIdHalfPlay, "Mob_half_play"},  {kPageIdFullPlay, "Mob_full_play"},
        {"00S0020013", "Mob_edit_userinfo"}, {"00S0020014", "Mob_favor"},
        {"00S0020015", "Mob_play_history"},  {"00S0020016", "Mob_message"},
        {"00S0020017", "Mob_download"},      {"00S0020017_1", "Mob_downloading"},
        {"00S0020018", "Mob_setting"},       {"00S0020018_1", "Mob_about_us"},
    };
    auto found = names.find(pageId);
    return found == names.end() ? "Mob_recmand" : found->second;
}

double statNowMilliseconds() {
    static const double wallBase =
        static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count());
    static const double loopBase = RunLoop::main().now();
    return wallBase + (RunLoop::main().now() - loopBase) * 1000.0;
}
