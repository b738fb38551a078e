#pragma once
// The analytics SDK stand-in: what the app starts it with, page begin/end and events are recorded for
// tests; its utility class answers the device's open identifier when the SDK is present.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct MobClickRecord {
    std::string kind;  // "start", "page begin", "page end", "event"
    std::string name;
    std::string label;
};

class MobClick {
  public:
    static void startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId);
    static void setAppVersion(const std::string& version);
    static void setLogEnabled(bool enabled);
    static void setLogSendInterval(double seconds);
    static void beginLogPageView(const std::string& page);
    static void endLogPageView(const std::string& page);
    static void event(const std::string& eventId, const std::string& label = {});

    struct State {
        std::string appKey;
        int reportPolicy = 0;
        std::string channelId;
        std::string appVersion;
        bool logEnabled = false;
        double logSendInterval = 0;
        std::vector<MobClickRecord> records;
    };
    static State state();
    static void reset();
};

// The SDK's utility class. `isPresent` is false when the app runs without the SDK linked in.
class UMANUtil {
  public:
    static bool isPresent();
    static void setPresent(bool present);
    // The device identifier the SDK reports, or none when it has none.
    static std::optional<std::string> openUDIDString();
    static void setOpenUDIDString(std::optional<std::string> identifier);
};
