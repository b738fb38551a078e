#pragma once
// The one entry of usage statistics: screens report page views, taps, recommendations, plays, searches,
// the environment and failures; the manager keeps the page chain and sends each report as one statistics
// record (one GET to the statistics host, fire and forget) and keeps the latest dispatches for inspection.
// Main thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "App/API/QVEnumerations.h"

struct QVFeedItem;
class QVGetBaseRequest;

using QVStatPairs = std::vector<std::pair<std::string, std::string>>;

// One dispatch as a caller handed it over: the record type, whether it went to the in-house tracker, and
// the caller's parameters (the record's own defaults are not repeated here).
struct QVStatRecord {
    int type = 0;
    bool tracker = false;
    QVStatPairs pairs;

    // The value of a key ("" when absent).
    std::string value(const std::string& key) const;
};

// The page ids the screens report under: "00S00200", the page number and, for a sub-page, "_" and its
// number.
inline constexpr const char* kPageIdInterest = "00S002000_2";
inline constexpr const char* kPageIdRecommend = "00S002001";
inline constexpr const char* kPageIdMovie = "00S002001_1";
inline constexpr const char* kPageIdTeleplay = "00S002001_2";
inline constexpr const char* kPageIdCartoon = "00S002001_3";
inline constexpr const char* kPageIdVariety = "00S002001_4";
inline constexpr const char* kPageIdRecord = "00S002001_8";
inline constexpr const char* kPageIdRank = "00S002002";
inline constexpr const char* kPageIdRankDetail = "00S002002_1";
inline constexpr const char* kPageIdTopicDetail = "00S002003_1";
inline constexpr const char* kPageIdLive = "00S002004";
inline constexpr const char* kPageIdSearchResult = "00S002007_1";
inline constexpr const char* kPageIdHalfPlay = "00S002008";
inline constexpr const char* kPageIdFullPlay = "00S002009";
inline constexpr const char* kPageIdEditUserinfo = "00S0020013";
inline constexpr const char* kPageIdFavorite = "00S0020014";
inline constexpr const char* kPageIdPlayHistory = "00S0020015";
inline constexpr const char* kPageIdMessage = "00S0020016";
inline constexpr const char* kPageIdDownload = "00S0020017";
inline constexpr const char* kPageIdDownloading = "00S0020017_1";
inline constexpr const char* kPageIdSetting = "00S0020018";
inline constexpr const char* kPageIdAboutUs = "00S0020018_1";

class QVStatManager {
  public:
    static constexpr int kRecordPageClick = 0;
    static constexpr int kRecordPageExposure = 1;
    static constexpr int kRecordRecommend = 2;
    static constexpr int kRecordPlay = 3;
    static constexpr int kRecordQuery = 4;
    static constexpr int kRecordEnvironment = 5;
    static constexpr int kRecordError = 6;
    static constexpr int kRecordTrackerApp = 7;
    static constexpr const char* kPageIdHalfPlay = ::kPageIdHalfPlay;
    static constexpr const char* kPageIdFullPlay = ::kPageIdFullPlay;

    // The catalogue's channel ids, which name the home feed's channel pages.
    using ChannelID = ::ChannelID;

    static QVStatManager& defaultStat();
    // Back to the initial values with no records (tests; a new process starts like this).
    void reset();

    std::string reid = "-";
    std::string oldPageId = "-";
    std::string curPageId = "-";
    // Milliseconds since 1970.
    double beginTime = 0;
    std::int64_t lastVideoState = 3;
    std::int64_t bufferTimes = 0;
    std::string videoUrlStr = "-";
    std::string vtype = "-";
    std::int64_t retryTimes = 0;
    std::optional<std::int64_t> playDuration = 0;
    float videoTime = 0;
    // Reports of playing since the live-TV movie player was made, and the live channel it reports under: the
    // entry last opened from the live hall.
    std::int64_t playTimes = 0;
    std::string liveId = "-";

    // The keyword of the running search; a tapped result reports it.
    std::string keyWord;
    // The search-result state, -1 until a search reports one; a new play resets it.
    std::int64_t hasSearchResult = -1;

    // Kept for callers, which name what they report themselves: the page flag, the experiment bucket, whether
    // recommendations are reported, the live and download states, the failure of every address list, and
    // the play's start and end times.
    std::string pageFlag = "0";
    std::string bucket = "-";
    bool isRecommendUpload = true;
    bool isLive = false;
    bool isAllApiListFailed = false;
    bool isBeginDownload = true;
    bool isDownloadError = false;
    std::optional<float> beginPlayTime = 0;
    std::optional<float> endPlayTime = 0;

    // True while the side menu shows.
    bool isSideBarAppear = false;
    // The page id that reports the current page again (on return from the background) without moving the
    // page chain.
    std::string flagFromBg = "fromBackground";

    // Set by every pull and automatic load of a feed list; the feed's next exposure report clears it, and
    // while it is set a recommendation reply reports no exposure.
    bool isMJRefresh = false;
    // The feed cards waiting for the exposure report.
    std::vector<std::shared_ptr<QVFeedItem>> itemsRecommend;

    // The most recent dispatches, oldest first; older ones are dropped so a long session stays small.
    static constexpr std::size_t kKeptRecords = 2000;
    std::deque<QVStatRecord> records;

    // Types 0 to 6 to the statistics server (`tracker` false): one record of the type with `pairs` laid
    // over its defaults, sent at once. Types 7 to 13 belong to the in-house tracker (`tracker` true).
    void sendStat(const QVStatPairs& pairs, int type, bool tracker);
    // One play record with "ref" and "seid" in front of the given pairs (a given key replaces them).
    void logPlay(const std::string& reid, const QVStatPairs& exParams);
    // One query record, one error record, of exactly the given pairs.
    void logQuery(const QVStatPairs& params);
    void logError(const QVStatPairs& params);
    static int statTypeForPlayEvent(const std::string& word);
    // A play event for the in-house tracker alone, of the type its "ac" word names; no record goes to the
    // statistics server.
    void statBDSDKLog(const QVStatPairs& params);
    // A play address as statistics may carry it: without its query, which holds the protected remote
    // address and its keys.
    static std::string addressForStatistics(const std::string& address);
    // The play measurement back to where a new playback starts.
    void resetStates();
    // One page-exposure record of exactly "pageid", "ref", "seid" and "acode". The page becomes current
    // unless it is `flagFromBg`, which reports the current page again.
    void pageviewStart(const std::string& pageId, const std::string& reid, const std::string& acode);
    // The page view of a live station list.
    void uploadLivePageExplosure(std::int64_t station);
    // One page-click record: "pageid", "ref", "rank" ("-" for -1) and "seid", the given pairs on top.
    void pageviewClick(const std::string& pageId, std::int64_t rank, const std::string& reid,
                       const QVStatPairs& otherParams);
    // One recommendation record with "ref" and "seid" in front of the given pairs.
    void logRecommend(const std::string& reid, const QVStatPairs& exParams);
    // `itemsRecommend` becomes the given cards whose video has not been reported yet in this process.
    void addRecommendItems(const std::vector<std::shared_ptr<QVFeedItem>>& items);
    // `itemsRecommend` becomes the first two cards in their order; both count as reported.
    void addFirstRecommendItems(const std::vector<std::shared_ptr<QVFeedItem>>& items);
    // The page id of a home feed channel; "-" for a channel without one.
    static std::string getPageId(std::int64_t channelId);
    // The page id of a live station list: stations 1 to 4 have their own, every other number the first.
    static std::string getLiveStationPageId(std::int64_t station);
    // The analytics page name of a page id ("Mob_recmand" for an id without a name of its own).
    static std::string getMobPageName(const std::string& pageId);
    // A table position as one flat index: (section + 1) * (row + 1) - 1.
    static std::int64_t getIdx(std::int64_t section, std::int64_t row);

  private:
    // Sends `type` with "ref" and "seid" in front of `exParams`, a given key replacing them.
    void sendWithReference(const std::string& reid, const QVStatPairs& exParams, int type);
    // Starts the request of one record; it stays alive here until it completes.
    void sendRecord(const QVStatPairs& pairs, int type);
    // Videos of the feed cards reported so far.
    std::set<std::string> vidsRec_;
    std::map<const QVGetBaseRequest*, std::shared_ptr<QVGetBaseRequest>> inFlight_;
};

// Milliseconds since 1970 on the main loop's clock base.
double statNowMilliseconds();
