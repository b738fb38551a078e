#pragma once
// The process-wide statistics state (play measurement, page views) and the least dispatch the screens need:
// the last records handed to the dispatcher are kept in order (record type, tracker flag, pairs) until the
// statistics server and the in-house tracker take them over. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct QVFeedItem;

using QVStatPairs = std::vector<std::pair<std::string, std::string>>;

struct QVStatRecord {
    int type = 0;
    bool tracker = false;
    QVStatPairs pairs;

    // The value of a key ("" when absent).
    std::string value(const std::string& key) const;
};

class QVStatManager {
  public:
    static constexpr int kRecordPageClick = 0;
    static constexpr int kRecordPageExposure = 1;
    static constexpr int kRecordRecommend = 2;
    static constexpr int kRecordPlay = 3;
    static constexpr int kRecordEnvironment = 5;
    static constexpr int kRecordError = 6;
    static constexpr int kRecordTrackerApp = 7;
    static constexpr const char* kPageIdHalfPlay = "00S002008";
    static constexpr const char* kPageIdFullPlay = "00S002009";

    static QVStatManager& defaultStat();
    // Back to the initial values with no records (tests; a new process starts like this).
    void reset();

    std::string reid = "-";
    std::string oldPageId = "-";
    std::string curPageId;
    // Milliseconds since 1970.
    double beginTime = 0;
    std::int64_t lastVideoState = 3;
    std::int64_t bufferTimes = 0;
    std::string videoUrlStr = "-";
    std::string vtype = "-";
    std::int64_t retryTimes = 0;
    std::optional<std::int64_t> playDuration = 0;
    float videoTime = 0;
    // Reports of playing since the live-TV movie player was made, and the live channel it reports under.
    std::int64_t playTimes = 0;
    std::string liveId;

    // The keyword of the running search; a tapped result reports it.
    std::string keyWord;

    // True while the side menu shows.
    bool isSideBarAppear = false;
    // The page id to report on return from the background.
    std::string flagFromBg;

    // Set by every pull and automatic load of a feed list; the feed's next exposure report clears it, and
    // while it is set a recommendation reply reports no exposure.
    bool isMJRefresh = false;
    // The feed cards waiting for the exposure report.
    std::vector<std::shared_ptr<QVFeedItem>> itemsRecommend;

    // The most recent records, oldest first; older ones are dropped so a long session stays small.
    static constexpr std::size_t kKeptRecords = 2000;
    std::deque<QVStatRecord> records;

    void sendStat(const QVStatPairs& pairs, int type, bool tracker);
    // One play record with "ref" and "seid" in front of the given pairs (a given key replaces them).
    void logPlay(const std::string& reid, const QVStatPairs& exParams);
    static int statTypeForPlayEvent(const std::string& word);
    // A play address as statistics may carry it: without its query, which holds the protected remote
    // address and its keys.
    static std::string addressForStatistics(const std::string& address);
    // The play measurement back to where a new playback starts.
    void resetStates();
    void pageviewStart(const std::string& pageId, const std::string& reid, const std::string& acode);
    // One page-click record: "pageid", "ref", "rank" ("-" for -1) and "seid", the given pairs on top.
    void pageviewClick(const std::string& pageId, std::int64_t rank, const std::string& reid,
                       const QVStatPairs& otherParams);
    // One recommendation record with "ref" and "seid" in front of the given pairs.
    void logRecommend(const std::string& reid, const QVStatPairs& exParams);
    // `itemsRecommend` becomes the given cards whose video has not been reported yet in this process.
    void addRecommendItems(const std::vector<std::shared_ptr<QVFeedItem>>& items);
    // `itemsRecommend` becomes the first two cards, the second in front; both count as reported.
    void resetRecommendItems(const std::vector<std::shared_ptr<QVFeedItem>>& items);
    // The analytics page name of a page id ("Mob_recmand" for an id without a name of its own).
    static std::string getMobPageName(const std::string& pageId);

  private:
    // Sends `type` with "ref" and "seid" in front of `exParams`, a given key replacing them.
    void sendWithReference(const std::string& reid, const QVStatPairs& exParams, int type);
    // Videos of the feed cards reported so far.
    std::set<std::string> vidsRec_;
};

// Milliseconds since 1970 on the main loop's clock base.
double statNowMilliseconds();
