#include "Scenes/Stat/QVStatManager.h"

#include <algorithm>
#include <chrono>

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

void QVStatManager::sendStat(const QVStatPairs& pairs, int type, bool tracker) {
    records.push_back({type, tracker, pairs});
}

void QVStatManager::logPlay(const std::string& givenReid, const QVStatPairs& exParams) {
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
    sendStat(pairs, kRecordPlay, false);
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
        MobClick::beginLogPageView(pageId == kPageIdFullPlay   ? "Mob_full_play"
                                   : pageId == kPageIdHalfPlay ? "Mob_half_play"
                                                               : pageId);
        oldPageId = curPageId.empty() ? oldPageId : curPageId;
        curPageId = pageId;
    }
    reid = givenReid;
    sendStat({{"pageid", pageId}, {"ref", oldPageId}, {"seid", reid}, {"acode", acode}}, 1, false);
}

void QVStatManager::pageviewClick(const std::string& pageId, long rank, const std::string& givenReid,
                                  const QVStatPairs& otherParams) {
    if (pageId != curPageId) {
        oldPageId = curPageId.empty() ? oldPageId : curPageId;
        curPageId = pageId;
    }
    reid = givenReid;
    QVStatPairs pairs{{"pageid", curPageId},
                      {"ref", oldPageId},
                      {"rank", rank == -1 ? "-" : std::to_string(rank)},
                      {"seid", reid}};
    for (const auto& [key, value] : otherParams) {
        auto same =
            std::find_if(pairs.begin(), pairs.end(), [&key](const auto& pair) { return pair.first == key; });
        if (same != pairs.end()) {
            same->second = value;
        } else {
            pairs.emplace_back(key, value);
        }
    }
    sendStat(pairs, 0, false);
}

QVVRNStatManager& QVVRNStatManager::shared() {
    static QVVRNStatManager manager;
    return manager;
}

void QVVRNStatManager::startObserve() {
    observeOn = true;
    schedule();
}

void QVVRNStatManager::stopObserve() {
    observeOn = false;
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void QVVRNStatManager::reset() {
    stopObserve();
    checks = 0;
}

void QVVRNStatManager::schedule() {
    if (timer_) {
        timer_->invalidate();
    }
    timer_ = RunLoop::main().performAfter(60, [this] {
        if (!observeOn) {
            return;
        }
        if (!vrnCurrentUrl().empty()) {
            ++checks;
        }
        schedule();
    });
}

std::string& vrnCurrentUrl() {
    static std::string url;
    return url;
}

double statNowMilliseconds() {
    static const double wallBase =
        static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count());
    static const double loopBase = RunLoop::main().now();
    return wallBase + (RunLoop::main().now() - loopBase) * 1000.0;
}
