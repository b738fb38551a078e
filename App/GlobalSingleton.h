#pragma once
// The application's process-wide state: the download folder, the local file server's port and the network
// status (observable as "networkStatusValue"), and the class-level start-up of the core at launch (image
// loader, streaming engine, logger, store, downloads). Everything runs on the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/KeyValueObserving.h"

class VrnService;
class Reachability;
class UINavigationController;
class QVLocalFileServer;
struct QVUserinfoModel;

class GlobalSingleton : public KeyValueObserving, public std::enable_shared_from_this<GlobalSingleton> {
  public:
    static constexpr const char* kDownloadStateChange = "downloadStateChange";
    static constexpr const char* kUserinfoKey = "userinfo";
    static constexpr const char* kStartupFlagKey = "startupFlag";
    static constexpr const char* kStoreName = "CoreDataDB.sqlite";
    static constexpr std::uint16_t kDefaultHTTPServerPort = 10240;
    // The port the engine is asked to listen on; it takes another one when this is taken.
    static constexpr int kEnginePort = 6990;
    // The setting naming the time service (HOST:PORT) the engine learns the server time from; without it
    // the engine keeps its own default.
    static constexpr const char* kEngineTimeHostSetting = "PALVUE_ENGINE_TIME_HOST";
    // The settings naming the scheduling (GSLB) and node-selector services (HOST:PORT) the engine's
    // channels ask; without them the engine keeps its own defaults.
    static constexpr const char* kEngineGslbHostSetting = "PALVUE_ENGINE_GSLB_HOST";
    static constexpr const char* kEngineSelectorHostSetting = "PALVUE_ENGINE_SELECTOR_HOST";
    // The setting naming the one service (HOST:PORT) that stands in for every other server the engine knows
    // (report, log, tracker, anti-leech, ...), so that a run on one machine keeps all of them on loopback.
    static constexpr const char* kEngineServiceHostSetting = "PALVUE_ENGINE_SERVICE_HOST";
    // The setting naming the application towards the engine (its reports, its CDN requests and whether its
    // media stay in memory follow it); without it the application's own id.
    static constexpr const char* kEngineAppIdSetting = "PALVUE_ENGINE_APP_ID";
    static constexpr const char* kDefaultEngineAppId = "732";

    // A plain instance: no download folder, the current network status.
    GlobalSingleton();
    static std::shared_ptr<GlobalSingleton> shared();

    std::string hostURL;
    std::optional<std::string> downloadFolderPath;
    std::uint16_t httpServerPort = kDefaultHTTPServerPort;
    // Read from any thread (the common parameters are refreshed on the command queue too).
    long networkStatusValue() const { return networkStatusValue_.load(); }
    // Tells the observers of "networkStatusValue".
    void setNetworkStatusValue(long value);

    // The core start-up of the launch; runs once.
    static void setupCore();
    static void setupDownloadMgr();
    static void setupDB();
    static void clearDB();
    static void clearCore();
    static void setupLogger();
    // Logs when the engine did not start or listens on another port than kEnginePort.
    static void reportEnginePort();

    // The engine start text for a documents folder: every value percent-escaped, so a folder name holding
    // "&", "=", "%" or "+" reaches the engine as it is. Names the time, scheduling and selector services
    // of the settings above that are set.
    static std::string engineStartParams(const std::string& documentsDirectory);
    static std::shared_ptr<VrnService> vrnEngine();
    // Holds `engine` as the process-wide wrapper; the one held before is released only after, so an engine
    // both use keeps running.
    static void setVrnEngine(std::shared_ptr<VrnService> engine);

    // Starts the local file server on 127.0.0.1 when it is not serving; true once it serves.
    static bool startHTTPServer();
    static void stopHTTPServer();
    static std::string getHTTPServerBaseUrl();

    // Applies the network rule to the stored status: cellular or none pause the downloads, Wi-Fi resumes
    // them; then "downloadStateChange" is posted.
    static void networkStatusChange();
    static std::string mobileStatus();
    static std::string presentSizeString(float bytes);
    static std::string presentSpeedString(float bytesPerSecond);

    static std::shared_ptr<QVUserinfoModel> userinfoModel();
    static void setupUserinfo(const std::shared_ptr<QVUserinfoModel>& user);
    static int isNewUser();
    static bool isFirstStartup();

    // The content navigation controller of the side-menu container at the key window's root.
    static std::shared_ptr<UINavigationController> mainNaviVC();
    static void delayDo(double seconds, std::function<void()> action);

    static bool isJustStartUp();
    static void setIsJustStartUp(bool value);
    static std::shared_ptr<Reachability> reachability();

    // Gives up the engine, the file server and the store (for tests and the end of the headless app).
    static void shutdown();

  protected:
    std::any valueForKey(const std::string& keyPath) const override;

  private:
    static void applyNetworkRule(long status);
    std::atomic<long> networkStatusValue_{0};
};
