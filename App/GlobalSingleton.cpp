/*
 * Brings up, tracks and tears down the process-wide services behind static methods that share one
 * GlobalState and one GlobalSingleton instance. setupCore does the launch work once, and shutdown
 * undoes enough of it for setupCore to run again. Network changes arrive as notifications, move to
 * the main queue, are stored as the singleton's status and then stop or resume downloads through
 * the hooks in QVShellRegistry. The remaining methods answer from that state or from other stores:
 * the file server's address, the stored user, size and speed texts, the main navigation
 * controller.
 */
#include "App/GlobalSingleton.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "App/API/LevelledLogger.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVDeviceInfo.h"
#include "App/API/QVLogger.h"
#include "App/API/QVMapper.h"
#include "App/API/QVSettings.h"
#include "App/API/QVUserSession.h"
#include "App/AppDelegate.h"
#include "App/DownloadNetworkManager.h"
#include "App/QVLocalFileServer.h"
#include "App/QVRevealViewController.h"
#include "App/QVShellRegistry.h"
#include "App/View/WebImageLoader.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A null engine or server means not made yet or given up; a zero reachabilityToken means no
// observer is registered.
struct GlobalState {
    std::shared_ptr<VrnService> engine;
    std::unique_ptr<QVLocalFileServer> httpServer;
    bool justStartUp = false;
    bool coreStarted = false;
    NotificationCenter::Token reachabilityToken = 0;
};

GlobalState& globalState() {
    static GlobalState state;
    return state;
}

// Escapes everything outside the list, "%" included, so "/a&b" becomes "/a%26b" and "%20" becomes
// "%2520". Pass raw text only: a value that is already escaped would be escaped twice.
std::string engineValue(const std::string& value) {
    static const CharacterSet allowed = CharacterSet::characterSetWithCharactersInString(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
        "0123456789-._~/:");
    return addingPercentEncoding(value, allowed);
}

}  // namespace

GlobalSingleton::GlobalSingleton() {
    networkStatusValue_ = Reachability::reachabilityForInternetConnection()->currentReachabilityStatus();
}

// The download folder is filled in only here, inside the once block, so no caller can see the
// shared instance without it.
std::shared_ptr<GlobalSingleton> GlobalSingleton::shared() {
    static std::once_flag once;
    static std::shared_ptr<GlobalSingleton> instance;
    std::call_once(once, [] {
        instance = std::make_shared<GlobalSingleton>();
        instance->downloadFolderPath = Sandbox::documentsDirectory() + "/downloads";
    });
    return instance;
}

void GlobalSingleton::setNetworkStatusValue(long value) {
    // The exchange returns exactly the value this call replaced, and the new one is in place
    // before observers hear of it. They are told even when both are equal.
    long old = networkStatusValue_.exchange(value);
    didSetValue("networkStatusValue", old, value);
}

std::any GlobalSingleton::valueForKey(const std::string& keyPath) const {
    if (keyPath == "networkStatusValue") {
        return networkStatusValue_.load();
    }
    return {};
}

// With no settings present the text starts "port=6990&app_id=732&auto_active=0&data_dir=". An
// empty setting counts as unset: the application id falls back to the default and an empty host
// leaves its key out.
std::string GlobalSingleton::engineStartParams(const std::string& documentsDirectory) {
    std::string folder = engineValue(documentsDirectory);
    auto appId = QVSettings::value(kEngineAppIdSetting);
    if (!appId || appId->empty()) {
        appId = kDefaultEngineAppId;
    }
    std::string params = "port=" + std::to_string(kEnginePort) + "&app_id=" + engineValue(*appId) +
                         "&auto_active=0&data_dir=" + folder +
                         "&log_type=4&log_file=" + engineValue(documentsDirectory + "/vrn.log");
    const std::pair<const char*, const char*> services[] = {{"time_host", kEngineTimeHostSetting},
                                                            {"gslb_host", kEngineGslbHostSetting},
                                                            {"selector_host", kEngineSelectorHostSetting},
                                                            {"service_host", kEngineServiceHostSetting}};
    for (const auto& [key, setting] : services) {
        if (auto host = QVSettings::value(setting); host && !host->empty()) {
            params += std::string("&") + key + "=" + engineValue(*host);
        }
    }
    return params;
}

void GlobalSingleton::setupCore() {
    auto& state = globalState();
    if (state.coreStarted) {
        return;
    }
    // Set before the work starts, so a nested call returns at once. It stays set when the engine
    // or the store fails, so a later setupCore does not try them again until shutdown clears it.
    state.coreStarted = true;
    // Requests describe the network as the process sees it: the status kept here, not a fresh probe.
    // Device facts and the radio technology keep coming from the platform.
    QVDeviceInfo::setSources({{},
                              [] {
                                  // Read at each query, so a status stored later shows without
                                  // setting the sources again; any value other than Wi-Fi or
                                  // cellular counts as no network.
                                  switch (GlobalSingleton::shared()->networkStatusValue()) {
                                      case ReachableViaWiFi:
                                          return QVDeviceInfo::Reachability::WiFi;
                                      case ReachableViaWWAN:
                                          return QVDeviceInfo::Reachability::Cellular;
                                      default:
                                          return QVDeviceInfo::Reachability::None;
                                  }
                              },
                              {}});
    WebImageLoader::sharedLoader()->setMaxConcurrentDownloads(2);
    std::string documents = Sandbox::documentsDirectory();
    state.engine = VrnService::initWithParams(engineStartParams(documents));
    // The logger comes before the next two steps because both may write a log line: the port
    // report a warning, the store an error.
    setupLogger();
    reportEnginePort();
    setupDB();
    setupDownloadMgr();
}

// Makes the download session, runs the load hook if one is set, then stores the current status and
// starts listening for changes. The first status is only stored: applyNetworkRule does not run
// until a change notification arrives.
void GlobalSingleton::setupDownloadMgr() {
    DownloadNetworkManager::shared().backgroundManager();
    if (auto& load = QVShellRegistry::shared().loadDownloads) {
        load();
    }
    auto probe = reachability();
    shared()->setNetworkStatusValue(probe->currentReachabilityStatus());
    auto& state = globalState();
    // A second call keeps the observer already registered; two of them would apply the network
    // rule twice for each change.
    if (state.reachabilityToken == 0) {
        state.reachabilityToken = NotificationCenter::defaultCenter().addObserverForName(
            kReachabilityChangedNotification, {}, [](const Notification& notification) {
                auto sender = notification.objectAs<Reachability>();
                // The block holds the sender, which keeps it alive until the main queue gets to
                // it. The status is read there, not when the notification was posted, so it is the
                // newest one.
                DispatchQueue::main().async([sender] {
                    auto source = sender ? sender : GlobalSingleton::reachability();
                    GlobalSingleton::shared()->setNetworkStatusValue(source->currentReachabilityStatus());
                    // Comes after the store, so observers of "networkStatusValue" hear of the
                    // change before downloads are stopped or resumed.
                    applyNetworkRule(GlobalSingleton::shared()->networkStatusValue());
                });
            });
    }
    probe->startNotifier();
}

void GlobalSingleton::reportEnginePort() {
    auto engine = globalState().engine;
    // A missing engine and one reporting port 0 are treated alike. Port 6990 passes silently,
    // while 6991, for example, gives a line naming both ports.
    int port = engine ? engine->port() : 0;
    std::string line;
    if (port == 0) {
        line = "the streaming engine did not start";
    } else if (port != kEnginePort) {
        // Another program holds the usual port; whatever answers there is not our engine.
        line = "the streaming engine listens on port " + std::to_string(port) + ": port " +
               std::to_string(kEnginePort) + " is taken";
    } else {
        return;
    }
    QV_LOG_WARNING(line);
    AppDelegate::trace(line);
}

// A store that fails to open does not stop the launch; the failure is logged and traced, and
// setupCore carries on.
void GlobalSingleton::setupDB() {
    if (!CoreDataStack::setupWithStoreNamed(kStoreName)) {
        std::string line = std::string("the store ") + kStoreName +
                           " cannot be opened: play history, favourites and downloads are not kept";
        QV_LOG_ERROR(line);
        AppDelegate::trace(line);
    }
}

void GlobalSingleton::clearDB() {
    CoreDataStack::cleanUp();
}

void GlobalSingleton::clearCore() {
    clearDB();
}

void GlobalSingleton::setupLogger() {
    QVLogger::setup();
}

std::shared_ptr<VrnService> GlobalSingleton::vrnEngine() {
    return globalState().engine;
}

void GlobalSingleton::setVrnEngine(std::shared_ptr<VrnService> engine) {
    // The new wrapper is installed before the old one is let go, so vrnEngine() already returns
    // the new one while the old is being released. Null is accepted and leaves no engine held.
    auto previous = std::exchange(globalState().engine, std::move(engine));
    previous.reset();
}

bool GlobalSingleton::startHTTPServer() {
    auto& state = globalState();
    // The folder and port are read only when the server object is made. A later change of either
    // takes effect after stopHTTPServer has dropped the object.
    if (!state.httpServer) {
        auto self = shared();
        state.httpServer =
            std::make_unique<QVLocalFileServer>(self->downloadFolderPath.value_or(""), self->httpServerPort);
    }
    // A running server keeps its connections: players may be reading from it right now.
    if (state.httpServer->isRunning()) {
        return true;
    }
    // A failed start keeps the object, so the next call tries again with the same folder and port.
    if (!state.httpServer->start()) {
        return false;
    }
    // Takes over the port the server reports, so getHTTPServerBaseUrl matches it and a server made
    // after a stop asks for the same port again.
    shared()->httpServerPort = state.httpServer->port();
    return true;
}

void GlobalSingleton::stopHTTPServer() {
    globalState().httpServer.reset();
}

std::string GlobalSingleton::getHTTPServerBaseUrl() {
    return "http://127.0.0.1:" + std::to_string(shared()->httpServerPort);
}

// Cellular stops downloads while allowDownload3G is false and resumes them while it is true; no
// network stops them either way. Both hooks are optional, and the state change is posted even when
// neither ran.
void GlobalSingleton::applyNetworkRule(long status) {
    auto& registry = QVShellRegistry::shared();
    // The cellular network carries downloads only once the user allowed it.
    bool mayDownload = status == ReachableViaWiFi ||
                       (status == ReachableViaWWAN && DownLoadConfig::defaultConfig().allowDownload3G());
    if (!mayDownload && registry.stopDownloads) {
        registry.stopDownloads(true);
    } else if (mayDownload && registry.resumeAutoPausedDownloads) {
        registry.resumeAutoPausedDownloads();
    }
    NotificationCenter::defaultCenter().postNotificationName(kDownloadStateChange);
}

void GlobalSingleton::networkStatusChange() {
    applyNetworkRule(shared()->networkStatusValue());
}

std::string GlobalSingleton::mobileStatus() {
    return QVDeviceInfo::mobileStatus();
}

// Steps are of 1024: 1572864 bytes give "1.5M" and 1610612736 give "1.5G". The comparison is
// strict, so exactly 1073741824 bytes still read "1024.0M".
std::string GlobalSingleton::presentSizeString(float bytes) {
    float megabytes = bytes / 1024.0f / 1024.0f;
    float gigabytes = megabytes / 1024.0f;
    char buffer[64];
    if (gigabytes > 1) {
        std::snprintf(buffer, sizeof buffer, "%.1fG", static_cast<double>(gigabytes));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.1fM", static_cast<double>(megabytes));
    }
    return buffer;
}

// Megabytes get two decimals and kilobytes one: 2621440 gives "2.50M/s", 512 gives "0.5K/s", and
// exactly 1048576 stays "1024.0K/s".
std::string GlobalSingleton::presentSpeedString(float bytesPerSecond) {
    float kilobytes = bytesPerSecond / 1024.0f;
    float megabytes = kilobytes / 1024.0f;
    char buffer[64];
    if (megabytes > 1) {
        std::snprintf(buffer, sizeof buffer, "%.2fM/s", static_cast<double>(megabytes));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.1fK/s", static_cast<double>(kilobytes));
    }
    return buffer;
}

std::shared_ptr<QVUserinfoModel> GlobalSingleton::userinfoModel() {
    return QVUserSession::storedUser();
}

// Null is the way to forget the user: it removes the stored record, after which isNewUser returns
// 1.
void GlobalSingleton::setupUserinfo(const std::shared_ptr<QVUserinfoModel>& user) {
    if (user) {
        QVUserSession::store(*user);
    } else {
        QVUserSession::removeUser();
    }
}

// Returns 1 both when no user is stored and when the stored one has no token. The user is looked
// up on every call, so a login or logout shows at once.
int GlobalSingleton::isNewUser() {
    auto user = userinfoModel();
    return user && user->token ? 0 : 1;
}

// Only reads the flag; the answer stays true until true is stored under kStartupFlagKey.
bool GlobalSingleton::isFirstStartup() {
    return !UserDefaults::standardUserDefaults()->boolForKey(kStartupFlagKey);
}

// Empty when there is no key window, when its root is something other than the side-menu
// container, or when the container's content is not a navigation controller. Callers must check
// before pushing.
std::shared_ptr<UINavigationController> GlobalSingleton::mainNaviVC() {
    auto window = UIWindow::keyWindow();
    if (!window) {
        return nullptr;
    }
    auto reveal = std::dynamic_pointer_cast<QVRevealViewController>(window->rootViewController());
    if (!reveal) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<UINavigationController>(reveal->contentViewController);
}

void GlobalSingleton::delayDo(double seconds, std::function<void()> action) {
    RunLoop::main().performAfter(seconds, std::move(action));
}

bool GlobalSingleton::isJustStartUp() {
    return globalState().justStartUp;
}

void GlobalSingleton::setIsJustStartUp(bool value) {
    globalState().justStartUp = value;
}

// One probe is kept for the whole process because the notifier started in setupDownloadMgr runs on
// it; the constructor uses a separate one for its first reading.
std::shared_ptr<Reachability> GlobalSingleton::reachability() {
    static auto probe = Reachability::reachabilityForInternetConnection();
    return probe;
}

void GlobalSingleton::shutdown() {
    auto& state = globalState();
    stopHTTPServer();
    if (state.engine) {
        // Stopped explicitly because callers of vrnEngine() may still hold the wrapper, in which
        // case the reset alone would not end it.
        state.engine->stop();
        state.engine.reset();
    }
    if (state.reachabilityToken != 0) {
        NotificationCenter::defaultCenter().removeObserver(state.reachabilityToken);
        // Back to zero so that the next setupDownloadMgr registers an observer again.
        state.reachabilityToken = 0;
    }
    clearDB();
    // Drops the network source installed by setupCore, which reads the singleton's status.
    QVDeviceInfo::setSources({});
    state.coreStarted = false;
}
