/*
 * Turns playback events into statistics records and sends them through the shared QVStatManager.
 * The manager's lastVideoState says whether a stall is open, and its beginTime is the moment
 * elapsed times count from, so the event functions change both in a set order around statLogPlay.
 * The usual path is one "init" on the first play, one "play" when playing really begins, then a
 * "block" and "eblock" pair for a stall, and "finished" with "time" at the end.
 */
#include <charconv>
#include <cmath>

#include "Scenes/Player/MoviePlayer/QVMoviePlayerController.h"
#include "Scenes/Player/MoviePlayer/QVMovieViewController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/PercentEncoding.h"

namespace {
constexpr std::int64_t kStatStallOpen = 0;
constexpr std::int64_t kStatPlaying = 1;
constexpr std::int64_t kStatFinished = 3;
constexpr std::int64_t kStatError = 99;

// Seconds since beginTime, so call it before beginTime is moved: 1234.6 ms rounds to 1235 and
// gives "1.235".
std::string statElapsed() {
    // Whole milliseconds, as the time stamps are.
    double elapsed = std::round(statNowMilliseconds() - QVStatManager::defaultStat().beginTime);
    return QVMoviePlayerController::statDecimal(elapsed / 1000, true);
}

// What the phone's percent escaping leaves of a URL with "[]." kept and ":/?&=;+!@#$()',*" escaped: only
// letters, digits and "-_.~[]" stay as they are.
std::string statPageId(const std::string& address) {
    static const CharacterSet kept = CharacterSet::alphanumericCharacterSet().adding("-_.~[]");
    return addingPercentEncoding(address, kept);
}
}  // namespace

// Writes the shortest digits that read back as the same value, without an exponent. A whole number
// gets a fraction, so 3 becomes "3.0"; infinity and NaN have no point either but are left as they
// are.
std::string QVMoviePlayerController::statDecimal(double value, bool singlePrecision) {
    char text[64];
    auto result = singlePrecision ? std::to_chars(text, text + sizeof text, static_cast<float>(value),
                                                  std::chars_format::fixed)
                                  : std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    std::string out(text, result.ptr);
    if (out.find('.') == std::string::npos && std::isfinite(value)) {
        out += ".0";
    }
    return out;
}

void QVMoviePlayerController::statLogPlay(const std::string& ut, const std::string& ac) {
    auto& stat = QVStatManager::defaultStat();
    bool live = false;
    if (auto page = std::dynamic_pointer_cast<QVMovieViewController>(delegate.lock())) {
        live = page->playerConfig && page->playerConfig->isLive;
    }
    // The content address goes out without its query: that holds the protected remote address.
    std::string address = QVStatManager::addressForStatistics(contentURL());
    QVStatPairs record{
        {"ac", ac},
        {"ut", ut},
        {"timing", ac == "time" ? statDecimal(currentTotalPlayTime, false) : "-"},
        {"play_type", live ? "1" : "0"},
        {"live_id", stat.liveId},
        {"retry", std::to_string(stat.retryTimes)},
        {"ctime", std::to_string(static_cast<long long>(stat.beginTime))},
        {"vlen", "6000"},
        {"pageid", address.empty() ? "-" : statPageId(address)},
        {"aid", "-"},
        {"cid", "-"},
        {"vid", "-"},
    };
    stat.logPlay("-", record);
    stat.sendStat(record, QVStatManager::statTypeForPlayEvent(ac), true);
}

void QVMoviePlayerController::statPlayInit() {
    if (hasReported) {
        return;
    }
    // The record takes both its elapsed time and its ctime from beginTime, so beginTime moves only
    // afterwards. The later "play" record then counts from here.
    statLogPlay(statElapsed(), "init");
    QVStatManager::defaultStat().beginTime = statNowMilliseconds();
    hasReported = true;
}

void QVMoviePlayerController::statPlayStart() {
    auto& stat = QVStatManager::defaultStat();
    playingStartTime = statNowMilliseconds() / 1000;
    stat.lastVideoState = kStatPlaying;
    statLogPlay(statElapsed(), "play");
    stat.beginTime = statNowMilliseconds();
}

void QVMoviePlayerController::statPlayBlock() {
    auto& stat = QVStatManager::defaultStat();
    // A stall that is already open is neither counted nor logged again.
    if (stat.lastVideoState == kStatStallOpen) {
        return;
    }
    if (stat.lastVideoState == kStatError) {
        stat.lastVideoState = kStatPlaying;
        statLogPlay(statElapsed(), "eblock");
        return;
    }
    ++stat.bufferTimes;
    stat.lastVideoState = kStatStallOpen;
    // Moved before logging, so ctime is the start of the stall and the closing "eblock" measures
    // its length.
    stat.beginTime = statNowMilliseconds();
    statLogPlay("-", "block");
}

void QVMoviePlayerController::statPlayEndBlock() {
    QVStatManager::defaultStat().lastVideoState = kStatPlaying;
    statLogPlay(statElapsed(), "eblock");
}

void QVMoviePlayerController::statPlayFinished() {
    auto& stat = QVStatManager::defaultStat();
    stat.lastVideoState = kStatFinished;
    stat.bufferTimes = 0;
    stat.beginTime = statNowMilliseconds();
    // Only the "time" record carries the play time; "finished" has "-" for it.
    statLogPlay("-", "finished");
    statLogPlay("-", "time");
}

void QVMoviePlayerController::statPlayHeartbeat() {
    statLogPlay("-", "time");
}

void QVMoviePlayerController::playStateStatistics() {
    auto& stat = QVStatManager::defaultStat();
    // Playing again is what closes an open stall. This comes before the first-play check, because
    // statPlayStart sets the state and beginTime anew.
    if (stat.lastVideoState == kStatStallOpen) {
        stat.lastVideoState = kStatPlaying;
        statLogPlay(statElapsed(), "eblock");
    }
    // build() sets playTimes to 0, so only the first change to playing in each player logs "play";
    // resuming after a pause does not.
    if (++stat.playTimes == 1) {
        statPlayStart();
    }
}
