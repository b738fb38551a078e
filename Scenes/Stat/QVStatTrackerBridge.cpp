#include "Scenes/Stat/QVStatTrackerBridge.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVUserSession.h"
#include "App/API/TovikAPI.h"
#include "Scenes/Tracker/Orlis.h"

namespace {

// Play sessions and app records belong to two differently named tracker apps.
constexpr const char* kPlayApp = "app_palvue";
constexpr const char* kRecordApp = "app_ios_palvue";
// The tracker's play type "cache", its buffer cause "BlockNormalPlay".
constexpr int kTrackerPlayTypeCache = 4;
constexpr int kTrackerBufferNormalPlay = 1;

std::string bridgeParam(const QVStatTrackerBridge::Pairs& params, const std::string& key) {
    for (const auto& [name, value] : params) {
        if (name == key) {
            return value;
        }
    }
    return "";
}

// A decimal text as the tracker's 32-bit number: not a number reads 0, fractions go toward zero and values
// past the range stop at its ends.
int bridgeWholeNumber(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || std::isnan(value)) {
        return 0;
    }
    value = std::trunc(value);
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

}  // namespace

QVStatTrackerBridge& QVStatTrackerBridge::shared() {
    static QVStatTrackerBridge bridge;
    return bridge;
}

QVStatTrackerBridge::QVStatTrackerBridge()
    : app(Orlis::sharedOrlis().getAppwithStr(kPlayApp)), videoPlay(app->createVideoPlay()) {}

std::uint64_t QVStatTrackerBridge::getBDSDKNetStyle(const std::string& text) {
    if (text == "2G") {
        return 1;
    }
    if (text == "3G") {
        return 2;
    }
    if (text == "4G") {
        return 3;
    }
    if (text == "WiFi") {
        return 6;
    }
    return 0;
}

std::string QVStatTrackerBridge::trackerUserId() {
    // A stored user without a session is nobody logged in, as the statistics records read it.
    auto user = QVUserSession::storedUser();
    if (!user || !user->token || !user->userId) {
        return "-";
    }
    return std::to_string(*user->userId);
}

void QVStatTrackerBridge::send(const Pairs& params, int type, std::int64_t lastVideoState) {
    if (type == kAppRecord) {
        sendApp();
    } else if (type >= kPlayInit && type <= kPlayHeartbeat) {
        sendPlay(params, type, lastVideoState);
    }
}

void QVStatTrackerBridge::sendApp() {
    auto& orlis = Orlis::sharedOrlis();
    auto record = orlis.getAppwithStr(kRecordApp);
    auto common = TovikAPI::commonParams();
    auto version = common.find("appv");
    record->getVersion()->setVersion(version == common.end() ? std::string() : version->second);
    record->login(trackerUserId());
    record->run();
    orlis.reportApp(record);
}

void QVStatTrackerBridge::sendPlay(const Pairs& params, int type, std::int64_t lastVideoState) {
    auto& play = *videoPlay;
    switch (type) {
        case kPlayInit:
            play.startInit();
            play.endInit();
            break;
        case kPlayBuffer:
            play.beginBuffer(bridgeWholeNumber(bridgeParam(params, "ut")), kTrackerBufferNormalPlay);
            break;
        case kPlayEndBuffer:
            if (lastVideoState == kPlayerStateError) {
                play.failedwithCause(bridgeWholeNumber(bridgeParam(params, "ut")), kFailedCauseDefault);
            } else {
                play.beginBuffer(bridgeWholeNumber(bridgeParam(params, "ut")), kTrackerBufferNormalPlay);
            }
            play.endBuffer();
            break;
        case kPlayFinish:
            play.finish();
            break;
        case kPlayHeartbeat:
            play.sendHeartbeat(bridgeWholeNumber(bridgeParam(params, "vlen")), 0);
            break;
        default:
            break;
    }
    play.setVideoId(bridgeParam(params, "vid"));
    play.setVideoLength(bridgeWholeNumber(bridgeParam(params, "vlen")));
    play.setPlayType(kTrackerPlayTypeCache);
    play.setUrl(bridgeParam(params, "pageid"));
    play.setNetworkModel(static_cast<int>(getBDSDKNetStyle(TovikAPI::networkType())));
    Orlis::sharedOrlis().reportVplay(videoPlay);
    if (bridgeParam(params, "ac") == "finished") {
        videoPlay = app->createVideoPlay();
        bdPlayerError = 0;
    }
}
