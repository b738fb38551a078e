#include "engine/front/entrance/VrnEngine.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/front/common/Log.h"
#include "engine/front/entrance/EngineEnviroment.h"
#include "engine/front/entrance/EngineVersion.h"
#include "engine/front/entrance/MainService.h"
#include "engine/front/entrance/StartupParams.h"
#include "engine/transport/Url.h"

namespace {

using core::entrance::EngineEnviroment;
using core::entrance::MainService;

// The application id an engine starts with when the start text names none.
constexpr const char* kDefaultAppId = "1";

std::string text(const char* value) {
    return value == nullptr ? std::string() : std::string(value);
}

core::tarnel::ChannelState* stateOf(const char* url) {
    auto* enviroment = EngineEnviroment::getInstance();
    return enviroment == nullptr ? nullptr : enviroment->findChannelState(text(url));
}

std::atomic<bool> printStartConsoleLine{true};

}  // namespace

void core::entrance::setStartConsoleLine(bool print) {
    printStartConsoleLine = print;
}

extern "C" {

int vrn_start_service(const char* params, const char* identity) {
    std::string config = text(params);
    // The engine's console line is log output: standard error, with the app's log.
    if (printStartConsoleLine)
        std::fprintf(stderr, "VRN: Start service with config params: %s, identify: %s\r\n",
                     core::entrance::redactStartupText(config).c_str(), text(identity).c_str());
    if (config.find("app_id=") == std::string::npos)
        config += std::string("&app_id=") + kDefaultAppId;
    if (config.find("port=") == std::string::npos)
        config += "&port=6990";
    if (config.find("ostype=") == std::string::npos)
        config += "&ostype=ios";
    if (config.find("hwtype=") == std::string::npos)
        config += "&hwtype=iPhone";
    if (config.find("log_type=") == std::string::npos)
        config += "&log_type=3";
    if (MainService::getInstance() != nullptr)
        return 2;
    MainService* service = MainService::createInstance();
    service->setConfig("core.envoriment.externalAppPackageName", json::Value(text(identity)));
    service->setConfig("logic.channel.playedHistoryKey", json::Value("*"));
    if (!service->initialize(config)) {
        // A half-started engine serves nobody; it is taken down so the caller sees the failure.
        service->exit();
        MainService::destroyInstance();
        return 0;
    }
    return 2;
}

int vrn_stop_service(void) {
    MainService* service = MainService::getInstance();
    if (service == nullptr)
        return -1;
    if (!service->exit())
        return -4;
    MainService::destroyInstance();
    return 0;
}

int vrn_activate(void) {
    MainService* service = MainService::getInstance();
    return service == nullptr ? -3 : service->activate();
}

int vrn_set_network_type(int type) {
    MainService* service = MainService::getInstance();
    auto* enviroment = EngineEnviroment::getInstance();
    if (service == nullptr || enviroment == nullptr)
        return -1;
    int previous = enviroment->networkType;
    service->setNetworkType(type);
    return previous;
}

int vrn_set_channel_seek_position(const char* url, double seconds) {
    MainService* service = MainService::getInstance();
    if (service == nullptr || EngineEnviroment::getInstance() == nullptr)
        return -1;
    service->setChannelSeekPosition(text(url), seconds);
    return 0;
}

int vrn_set_system_proxy(const char* proxy) {
    MainService* service = MainService::getInstance();
    if (service == nullptr)
        return -1;
    service->setSystemProxy(text(proxy));
    return 0;
}

int vrn_cache_data(const char* key, const char* data) {
    MainService* service = MainService::getInstance();
    if (service == nullptr)
        return -1;
    service->cacheData(text(key), text(data));
    return 0;
}

int vrn_service_port(void) {
    MainService* service = MainService::getInstance();
    return service == nullptr ? -1 : service->getPort();
}

int vrn_version_number(void) {
    return core::entrance::kEngineVersionNumber;
}

const char* vrn_version_string(void) {
    static char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d.%d.%d", 1, 0, 22);
    return buffer;
}

char* vrn_strip_tesmar_params(const char* url) {
    if (url == nullptr)
        return nullptr;
    core::tarnel::Url parsed;
    parsed.parse(url);
    for (const char* key : {"qlbv", "qldg", "qlst", "qlsv"})
        parsed.query.erase(key);
    std::string rebuilt = parsed.toString();
    char* copy = static_cast<char*>(std::malloc(rebuilt.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, rebuilt.c_str(), rebuilt.size() + 1);
    return copy;
}

int vrn_get_channel_segment_data(const char* url, const char* path, int convert, double time, int32_t* width,
                                 int32_t* height, int32_t* errorCode, double* offsetTime, double* duration,
                                 int32_t* size) {
    MainService* service = MainService::getInstance();
    if (service == nullptr)
        return -1;
    return service->getChannelSegmentData(text(url), text(path), convert != 0, width, height, errorCode,
                                          offsetTime, time, duration, size);
}

int vrn_write_log(int level, const char* message) {
    if (core::common::Log::getInstance() == nullptr)
        return -1;
    std::string body = text(message);
    switch (level) {
        case 1:
            return core::common::Log::trace("%s", body.c_str());
        case 4:
            return core::common::Log::warning("%s", body.c_str());
        case 8:
            return core::common::Log::error("%s", body.c_str());
        default:
            return core::common::Log::info("%s", body.c_str());
    }
}

int vrn_state_total_duration(void*, const char* url) {
    auto* state = stateOf(url);
    return state == nullptr ? -1 : static_cast<int>(state->totalDuration);
}

int vrn_state_downloaded_duration(void*, const char* url) {
    auto* state = stateOf(url);
    return state == nullptr ? -1 : static_cast<int>(state->downloadedDuration);
}

double vrn_state_downloaded_percent(void*, const char* url) {
    auto* state = stateOf(url);
    return state == nullptr ? -1.0 : state->downloadedPercent;
}

int vrn_state_urgent_receive_speed(void*, const char* url) {
    auto* state = stateOf(url);
    return state == nullptr ? -1 : static_cast<int>(state->urgentReceiveSpeed);
}

int vrn_state_last_receive_speed(void*, const char* url) {
    auto* state = stateOf(url);
    return state == nullptr ? -1 : static_cast<int>(state->lastReceiveSpeed);
}

}  // extern "C"
