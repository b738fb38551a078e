#pragma once
// The process-wide statistics state (play measurement, page views) and the least dispatch the screens need:
// every record handed to the dispatcher is kept in order (record type, tracker flag, pairs) until the
// statistics server and the in-house tracker take them over. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Timer;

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
    static constexpr int kRecordPlay = 3;
    static constexpr int kRecordError = 6;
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

    // True while the side menu shows.
    bool isSideBarAppear = false;
    // The page id to report on return from the background.
    std::string flagFromBg;

    std::vector<QVStatRecord> records;

    void sendStat(const QVStatPairs& pairs, int type, bool tracker);
    // One play record with "ref" and "seid" in front of the given pairs (a given key replaces them).
    void logPlay(const std::string& reid, const QVStatPairs& exParams);
    static int statTypeForPlayEvent(const std::string& word);
    void pageviewStart(const std::string& pageId, const std::string& reid, const std::string& acode);
    // One page-click record (type 0): "pageid", "ref" (the page before), "rank" ("-" for -1) and "seid",
    // then the extra pairs (a given key replaces one of those).
    void pageviewClick(const std::string& pageId, long rank, const std::string& reid,
                       const QVStatPairs& otherParams);
};

// Watches the engine's failures for the address being played: a check every 60 s of the main loop while
// observing.
class QVVRNStatManager {
  public:
    static QVVRNStatManager& shared();
    bool observeOn = false;
    // Checks made while observing.
    int checks = 0;
    void startObserve();
    void stopObserve();
    void reset();

  private:
    void schedule();
    std::shared_ptr<Timer> timer_;
};

// The protected remote address last handed to the engine; read when the engine play is stopped.
std::string& vrnCurrentUrl();
// Milliseconds since 1970 on the main loop's clock base.
double statNowMilliseconds();
