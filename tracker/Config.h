#pragma once
// The tracker's remote configuration: the extension value of its reports and the interval (minutes) of
// its periodic fetches, from "/orlis_home/config/query" of the configuration service (setting
// PALVUE_TRACKER_CONFIG_URL). A value missing from a reply reads as 0; values out of range are refused and
// the previous ones kept.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orlis {

class TrackerConfig {
  public:
    // The ranges a reply must keep to: ext is one frame byte, the interval at least a minute and at most
    // a day, so the periodic fetch never spins and its wait never overflows.
    static constexpr int kMinInterval = 1;
    static constexpr int kMaxInterval = 24 * 60;
    static constexpr int kMinExt = 0;
    static constexpr int kMaxExt = 255;

    TrackerConfig() = default;
    ~TrackerConfig();
    TrackerConfig(const TrackerConfig&) = delete;
    TrackerConfig& operator=(const TrackerConfig&) = delete;

    static TrackerConfig& shared();

    // One fetch from the service at `address` (the setting when empty); applies a new reply.
    void getInfo(const std::string& address = {});
    // Applies a reply body unless it equals the last one taken up.
    void apply(const std::string& body);
    // Starts the periodic fetch once; `minute` is the length of one interval unit (tests shorten it).
    void init(std::chrono::milliseconds minute = std::chrono::minutes(1));
    void deinit();

    int getExt() const { return ext_.load(); }
    int getInterval() const { return interval_.load(); }
    void setImei(const std::string& imei);
    int fetchCount() const { return fetches_.load(); }

  private:
    void loop(std::chrono::milliseconds minute);

    std::atomic<int> ext_{2};
    std::atomic<int> interval_{60};
    std::atomic<int> fetches_{0};
    std::mutex lock_;
    std::string lastInfo_;
    std::string imei_;
    std::mutex threadLock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

// The synchronous GET of the configuration: the body (at most 64 KiB) or nothing on a transport failure
// or an overall deadline of PALVUE_TRACKER_CONFIG_TIMEOUT_MS.
std::optional<std::string> urlRequest(const std::string& address, const std::string& param);

// The shared configuration's values, as the root reads them.
struct Config {
    static int getExt() { return TrackerConfig::shared().getExt(); }
    static void setImei(const std::string& imei) { TrackerConfig::shared().setImei(imei); }
    static void init() { TrackerConfig::shared().init(); }
    static void deinit() { TrackerConfig::shared().deinit(); }
    static void getInfo() { TrackerConfig::shared().getInfo(); }
};

}  // namespace orlis
