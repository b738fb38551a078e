#include "engine/front/wrapper/VrnService.h"

#include <sys/time.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/front/entrance/VrnEngine.h"
#include "engine/front/wrapper/Tesmar.h"
#include "engine/front/wrapper/VrnHttp.h"
#include "engine/front/wrapper/VrnNetBroadcastReceiver.h"
#include "engine/front/wrapper/VrnSystemLog.h"
#include "engine/front/wrapper/VrnUrl.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/URL.h"
#include "platform/net/DeviceInfo.h"

namespace {

// One engine per process, so its handle, receiver and holders are process-wide.
struct EngineShare {
    std::mutex mutex;
    int64_t handle = 0;
    int holders = 0;
    std::shared_ptr<VrnNetBroadcastReceiver> receiver;
};

EngineShare& share() {
    static EngineShare instance;
    return instance;
}

// A text handed out by the flat interface or the link-protection module, taken over and released.
std::string adopt(char* text) {
    std::string copy(text);
    std::free(text);
    return copy;
}

// A value of the start text: the engine splits that text at "&" and "=" and percent-decodes each value,
// so every byte that would change the value on the way is escaped. Paths stay readable.
std::string startValue(const std::string& value) {
    return vrnEscapeUrl(value, "/:");
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::shared_ptr<VrnService> VrnService::initWithParams(const std::string& params) {
    auto service = std::shared_ptr<VrnService>(new VrnService());
    std::string home = Sandbox::homeDirectory();
    std::string text = "hwtype=" + startValue(DeviceInfo::model()) +
                       "&ostype=ios&vrn_home=" + startValue(home) +
                       "&os_version=" + startValue(DeviceInfo::systemVersion()) + "&" + params;
    auto bundle = Bundle::mainBundle();
    std::string identity = bundle ? bundle->bundleIdentifier().value_or("unknown") : std::string("unknown");

    EngineShare& engine = share();
    std::shared_ptr<VrnNetBroadcastReceiver> previous;
    int64_t handle = 0;
    {
        std::lock_guard<std::mutex> lock(engine.mutex);
        previous = std::move(engine.receiver);
        engine.handle = 0;
    }
    if (previous)
        previous->stop();
    handle = vrn_start_service(text.c_str(), identity.c_str());
    {
        std::lock_guard<std::mutex> lock(engine.mutex);
        engine.handle = handle;
        if (handle > 0) {
            ++engine.holders;
            service->holdsEngine_ = true;
        }
    }
    vrnSystemLog("Start service, handle: " + std::to_string(handle) +
                 ", port: " + std::to_string(vrn_service_port()));
    if (handle > 0) {
        service->setSystemProxySettings();
        auto receiver = VrnNetBroadcastReceiver::initWithService(service);
        {
            std::lock_guard<std::mutex> lock(engine.mutex);
            engine.receiver = receiver;
        }
        vrnSystemLog("Init tesmar result: " + std::to_string(tesmar_init()));
    }
    return service;
}

VrnService::~VrnService() {
    stop();
}

void VrnService::stop() {
    EngineShare& engine = share();
    std::shared_ptr<VrnNetBroadcastReceiver> receiver;
    {
        std::lock_guard<std::mutex> lock(engine.mutex);
        if (!holdsEngine_)
            return;
        holdsEngine_ = false;
        if (--engine.holders > 0)
            return;
        receiver = std::move(engine.receiver);
    }
    vrn_stop_service();
    if (receiver)
        receiver->stop();
}

int64_t VrnService::serviceHandle() {
    std::lock_guard<std::mutex> lock(share().mutex);
    return share().handle;
}

int VrnService::port() const {
    // A stopped engine reports -1; addresses built from that would name no port at all.
    return serviceHandle() > 0 ? std::max(vrn_service_port(), 0) : 0;
}

bool VrnService::ready() const {
    return serviceHandle() > 0 && vrn_service_port() > 0;
}

int VrnService::activate() {
    setSystemProxySettings();
    return vrn_activate();
}

void VrnService::setNetworkType(int status) {
    static const int kTypes[] = {0, 2, 3};
    int type = status >= 0 && status <= 2 ? kTypes[status] : 0;
    vrnSystemLog("setNetworkType(0:no network; 1:ethernet; 2:mobile; 3:wifi) : " + std::to_string(type));
    vrn_set_network_type(type);
    setSystemProxySettings();
}

std::optional<VrnSystemProxy> vrnSystemProxy() {
    const char* setting = std::getenv("http_proxy");
    if (setting == nullptr || *setting == '\0')
        return std::nullopt;
    std::string text(setting);
    VrnSystemProxy proxy;
    size_t scheme = text.find("://");
    std::string kind = scheme == std::string::npos ? "http" : text.substr(0, scheme);
    proxy.type = kind.rfind("socks", 0) == 0 ? "kCFProxyTypeSOCKS"
                 : kind == "http"            ? "kCFProxyTypeHTTP"
                                             : "kCFProxyTypeNone";
    std::string rest = scheme == std::string::npos ? text : text.substr(scheme + 3);
    rest = rest.substr(0, rest.find('/'));
    size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        std::string credentials = rest.substr(0, at);
        rest = rest.substr(at + 1);
        size_t colon = credentials.find(':');
        proxy.user = credentials.substr(0, colon);
        if (colon != std::string::npos)
            proxy.password = credentials.substr(colon + 1);
    }
    size_t colon = rest.rfind(':');
    proxy.host = rest.substr(0, colon);
    proxy.port = colon == std::string::npos ? 80 : std::atoi(rest.c_str() + colon + 1);
    return proxy;
}

std::string vrnProxyText(const std::optional<VrnSystemProxy>& proxy) {
    if (!proxy || proxy->type != "kCFProxyTypeHTTP")
        return std::string();
    return "http://" + proxy->host + ":" + std::to_string(proxy->port) +
           "/proxy?enc=base64&username=" + vrnBase64Text(proxy->user) +
           "&password=" + vrnBase64Text(proxy->password);
}

void VrnService::setSystemProxySettings() {
    std::string proxy = vrnProxyText(vrnSystemProxy());
    // The credentials follow "/proxy" and never reach a log.
    size_t cut = proxy.find("/proxy");
    vrnSystemLog("Detect system proxy url=" + (cut == std::string::npos ? proxy : proxy.substr(0, cut + 6)));
    vrn_set_system_proxy(proxy.c_str());
}

int VrnService::versionNumber() const {
    return serviceHandle() > 0 ? vrn_version_number() : 0;
}

std::string VrnService::versionString() const {
    return serviceHandle() > 0 ? std::string(vrn_version_string()) : std::string("null");
}

std::string VrnService::tesmarUrl(const std::string& url) const {
    char* protectedUrl = tesmar_protect_url(url.c_str());
    return protectedUrl == nullptr ? url : adopt(protectedUrl);
}

std::string VrnService::tesmarUrl2(const std::string& url, bool usingVrn) const {
    std::string result = tesmarUrl(url);
    if (usingVrn) {
        char* stripped = vrn_strip_tesmar_params(result.c_str());
        if (stripped != nullptr)
            result = adopt(stripped);
    }
    return result;
}

std::string VrnService::playUrl(const std::string& url) const {
    return VrnUrl(url, port(), "").play();
}

std::string VrnService::playUrl2(const std::string& url, const std::string& other) const {
    return VrnUrl(url, port(), other).play();
}

std::string VrnService::stopUrl(const std::string& url) const {
    return VrnUrl(url, port(), "").stop();
}

std::string VrnService::pauseUrl(const std::string& url) const {
    return VrnUrl(url, port(), "").pause();
}

std::string VrnService::resumeUrl(const std::string& url) const {
    return VrnUrl(url, port(), "").resume();
}

std::string VrnService::statePlayUrl(const std::string& url) const {
    return VrnUrl(url, port(), "vrn=1&simple=1&maxDuration=1000").statePlay();
}

std::string VrnService::playErrorsUrl(const std::string& url) const {
    return VrnUrl(url, port(), "").reportError();
}

std::string VrnService::supportUrl(const std::string& contact) const {
    // Escaped, so a contact holding "&" or "#" cannot add parameters of its own.
    return "http://127.0.0.1:" + std::to_string(port()) + "/support/open?contact=" + vrnEscapeUrl(contact);
}

std::optional<std::string> VrnService::localPlayUrlWithFile(const std::optional<std::string>& path) const {
    if (!path)
        return std::nullopt;
    return "http://127.0.0.1:" + std::to_string(port()) +
           "/play/locals/index.m3u8?file=" + vrnEscapeUrl(*path);
}

std::string VrnService::cacheUrlWithData(const std::optional<std::string>& data,
                                         const std::optional<std::string>& ext,
                                         const std::optional<std::string>& g3url,
                                         const std::string& other) const {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    char key[32];
    std::snprintf(key, sizeof(key), "%u%09u", static_cast<unsigned>(now.tv_sec),
                  static_cast<unsigned>(now.tv_usec));
    vrn_cache_data(key, data.value_or("").c_str());
    std::string oldPart;
    if (g3url && !g3url->empty()) {
        auto parsed = URL::URLWithString(*g3url);
        if (parsed && parsed->query() && !parsed->query()->empty()) {
            std::string query = "&" + *parsed->query();
            query = replaceAll(query, "&key=", "&oldkey=");
            query = replaceAll(query, "&stream_id=", "&oldstream_id=");
            oldPart = query.substr(1);
        }
    }
    return "http://127.0.0.1:" + std::to_string(port()) + "/play/caches/" + key + "." + ext.value_or("m3u8") +
           "?key=" + key + "&" + oldPart + (other.empty() ? "" : "&") + other;
}

bool VrnService::syncHttpRequest(const std::string& url) const {
    VrnReply reply = vrnGet(url, 60);
    if (reply.status == 200)
        return true;
    vrnSystemLog("Error getting " + url + ", HTTP status code " + std::to_string(reply.status));
    return false;
}

bool VrnService::stopPlay(const std::string& url) const {
    return syncHttpRequest(stopUrl(url));
}

bool VrnService::pausePlay(const std::string& url) const {
    return syncHttpRequest(pauseUrl(url));
}

bool VrnService::resumePlay(const std::string& url) const {
    return syncHttpRequest(resumeUrl(url));
}

std::optional<std::string> VrnService::supportNumber(const std::string& contact) const {
    std::string address = supportUrl(contact);
    VrnReply reply = vrnGet(address, 60);
    if (reply.status == 200)
        return reply.body;
    vrnSystemLog("Error getting " + address + ", HTTP status code " + std::to_string(reply.status));
    return std::nullopt;
}

std::string VrnService::playUrlSync2(const std::string& url, const std::string& other) const {
    std::string local = playUrl2(url, other);
    std::string address = local + "&overLoadProtect=1";
    VrnReply reply = vrnGet(address, 15);
    auto log = [this](const std::string& text) { const_cast<VrnService*>(this)->writeLogInfo(text); };
    nlohmann::json code;
    if (reply.error) {
        long error = reply.error->code();
        code = error == URLErrorTimedOut ? "-7" : error == URLErrorNetworkConnectionLost ? "-8" : "-5";
        log("vrn::sdk::playUrlSync2 http get has error(" + reply.error->localizedDescription() + ":" +
            std::to_string(error) + "), return code:" + code.get<std::string>());
    } else if (!reply.body) {
        code = "-6";
        log("vrn::sdk::playUrlSync2 data is nil,return code:-6");
    } else {
        log("vrn::sdk::playUrlSync2 http data:" + *reply.body);
        if (reply.status != 200) {
            code = "-3";
            log("vrn::sdk::playUrlSync2 Error getting " + address + ",HTTP status code (" +
                std::to_string(reply.status) + "),return code:-3");
        } else {
            auto body = nlohmann::json::parse(*reply.body, nullptr, false);
            if (body.is_discarded()) {
                code = "-5";
                log("vrn::sdk::playUrlSync2 http get has error2(The data couldn't be read because it isn't "
                    "in "
                    "the correct format.:3840), return code:-5");
            } else if (!body.is_object() || !body.contains("errCode")) {
                code = "-4";
                log("vrn::sdk::playUrlSync2 errCode is nil,return code:-4");
            } else {
                code = body["errCode"];
            }
        }
    }
    nlohmann::json result = {{"errCode", code}, {"playUrl", local}};
    std::string text = result.dump(2);
    log("vrn::sdk::playUrlSync2 return json:" + text);
    return text;
}

void VrnService::setChannelSeekPosition(const std::string& url, double pos) {
    vrn_set_channel_seek_position(url.c_str(), pos);
}

int VrnService::getChannelSegmentData(const std::string& url, const std::string& path, bool,
                                      double requireTime, int32_t* width, int32_t* height, int32_t* errorCode,
                                      double* offsetTime, double* duration, int32_t* size) {
    int result = vrn_get_channel_segment_data(url.c_str(), path.c_str(), 0, requireTime, width, height,
                                              errorCode, offsetTime, duration, size);
    if (result < 0 && errorCode != nullptr && *errorCode == 0)
        *errorCode = result;
    return result;
}

int VrnService::writeLogTrace(const std::string& text) {
    return vrn_write_log(1, text.c_str());
}

int VrnService::writeLogInfo(const std::string& text) {
    return vrn_write_log(2, text.c_str());
}

int VrnService::writeLogWarining(const std::string& text) {
    return vrn_write_log(4, text.c_str());
}

int VrnService::writeLogError(const std::string& text) {
    return vrn_write_log(8, text.c_str());
}

bool VrnService::stateUrlExists(const std::string& url) const {
    return serviceHandle() > 0 && vrn_state_total_duration(nullptr, url.c_str()) >= 0;
}

int VrnService::stateTotalDuration(const std::string& url) const {
    return serviceHandle() > 0 ? vrn_state_total_duration(nullptr, url.c_str()) : -2;
}

int VrnService::stateDownloadedDuration(const std::string& url) const {
    return serviceHandle() > 0 ? vrn_state_downloaded_duration(nullptr, url.c_str()) : -2;
}

double VrnService::stateDownloadedPercent(const std::string& url) const {
    return serviceHandle() > 0 ? vrn_state_downloaded_percent(nullptr, url.c_str()) : -2.0;
}

int VrnService::stateUrgentReceiveSpeed(const std::string& url) const {
    return serviceHandle() > 0 ? vrn_state_urgent_receive_speed(nullptr, url.c_str()) : -2;
}

int VrnService::stateLastReceiveSpeed(const std::string& url) const {
    return serviceHandle() > 0 ? vrn_state_last_receive_speed(nullptr, url.c_str()) : -2;
}
