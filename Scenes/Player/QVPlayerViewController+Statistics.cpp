#include "Scenes/Player/QVPlayerViewController.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/RunLoop.h"

namespace {

constexpr double kHeartbeatInterval = 1.0;

std::string decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The address as statistics may carry it: without its query, which holds the protected remote address
// and its keys.
std::string addressWithoutQuery(const std::string& address) {
    return address.substr(0, address.find('?'));
}

// The address as the play's first record names it: escaped whole, so that its separators are never read as
// the record's own.
std::string escapedAddress(const std::string& address) {
    static constexpr const char* kKept = "-_.~[]";
    std::string escaped;
    for (unsigned char c : address) {
        if (std::isalnum(c) || std::strchr(kKept, c)) {
            escaped += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    return escaped;
}

}  // namespace

void QVPlayerViewController::beatHeartTimerStart() {
    beatHeartTimerStop();
    auto weak = weakSelf();
    beatHeartTimer = RunLoop::main().scheduleTimer(kHeartbeatInterval, true, [weak](Timer&) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        auto& stat = QVStatManager::defaultStat();
        std::int64_t seconds = stat.playDuration.value_or(0) + 1;
        stat.playDuration = seconds;
        if (seconds == 15 || seconds == 60 || (seconds > 60 && seconds % 180 == 0)) {
            self->statPlayHeartbeat(seconds);
        }
    });
}

void QVPlayerViewController::beatHeartTimerStop() {
    if (beatHeartTimer) {
        beatHeartTimer->invalidate();
        beatHeartTimer.reset();
    }
}

void QVPlayerViewController::statLogPlay(const std::string& address, const std::string& vtype,
                                         const std::string& ut, const std::string& ac,
                                         const std::string& timing) {
    auto& stat = QVStatManager::defaultStat();
    QVDetailsParameterData data = parameterData.value_or(QVDetailsParameterData{});
    QVStatPairs pairs{
        {"ut", ut},
        {"aid", data.gaid},
        {"cid", std::to_string(data.cid)},
        {"vid", data.gvid},
        {"play_type", isCurrentVideoLocal ? "2" : "0"},
        {"retry", std::to_string(stat.retryTimes)},
        {"code_rate", vtype},
        {"ctime", std::to_string(static_cast<std::int64_t>(stat.beginTime))},
        {"vlen", decimal(player ? player->duration() : 0)},
        {"ac", ac},
        {"timing", timing},
        {"pageid", addressWithoutQuery(address)},
    };
    stat.logPlay(stat.reid, pairs);
    stat.sendStat(pairs, QVStatManager::statTypeForPlayEvent(ac), true);
}

void QVPlayerViewController::statPlayInit(const std::string& address, const std::string& vtype) {
    auto& stat = QVStatManager::defaultStat();
    std::string elapsed = decimal((statNowMilliseconds() - stat.beginTime) / 1000);
    stat.videoUrlStr = escapedAddress(addressWithoutQuery(address));
    statLogPlay(stat.videoUrlStr, vtype, elapsed, "init", "-");
}

void QVPlayerViewController::statPlayStart() {
    auto& stat = QVStatManager::defaultStat();
    stat.videoTime = static_cast<float>(player->duration());
    stat.videoUrlStr = player->videoUrl() ? addressWithoutQuery(player->videoUrl()->absoluteString()) : "-";
    stat.beginTime = statNowMilliseconds();
    statLogPlay(stat.videoUrlStr, stat.vtype, "-", "play", "-");
}

void QVPlayerViewController::statPlayBlock() {
    auto& stat = QVStatManager::defaultStat();
    if (stat.lastVideoState == kLoading) {
        return;
    }
    if (stat.lastVideoState == static_cast<std::int64_t>(kError)) {
        statLogPlay(stat.videoUrlStr, stat.vtype, decimal((statNowMilliseconds() - stat.beginTime) / 1000),
                    "eblock", "-");
        return;
    }
    ++stat.bufferTimes;
    stat.beginTime = statNowMilliseconds();
    statLogPlay(stat.videoUrlStr, stat.vtype, "-", "block", "-");
}

void QVPlayerViewController::statPlayEndBlock() {
    auto& stat = QVStatManager::defaultStat();
    statLogPlay(stat.videoUrlStr, stat.vtype, decimal((statNowMilliseconds() - stat.beginTime) / 1000),
                "eblock", "-");
}

void QVPlayerViewController::statPlayHeartbeat(std::int64_t seconds) {
    if (seconds <= 0) {
        return;
    }
    auto& stat = QVStatManager::defaultStat();
    char timing[64];
    std::snprintf(timing, sizeof timing, "%f", static_cast<double>(seconds));
    statLogPlay(stat.videoUrlStr, stat.vtype, "-", "time", timing);
}

void QVPlayerViewController::statPlayFinished() {
    auto& stat = QVStatManager::defaultStat();
    stat.bufferTimes = 0;
    stat.beginTime = statNowMilliseconds();
    statLogPlay(stat.videoUrlStr, stat.vtype, "-", "finished", "-");
    if (stat.playDuration) {
        statPlayHeartbeat(*stat.playDuration);
    }
}

void QVPlayerViewController::statError(const std::string& code) {
    auto& stat = QVStatManager::defaultStat();
    QVDetailsParameterData data = parameterData.value_or(QVDetailsParameterData{});
    stat.sendStat({{"errcode", code},
                   {"seid", data.seid},
                   {"aid", data.gaid},
                   {"vid", data.gvid},
                   {"cid", std::to_string(data.cid)},
                   {"ctime", std::to_string(static_cast<std::int64_t>(stat.beginTime))},
                   {"topic_id", data.topic_id},
                   {"ranklist_id", data.ranklist_id}},
                  QVStatManager::kRecordError, false);
}
