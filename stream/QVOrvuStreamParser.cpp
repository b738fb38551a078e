#include "stream/QVOrvuStreamParser.h"

#include "App/API/QVLogger.h"
#include "App/GlobalSingleton.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Sandbox.h"
#include "stream/QVEngineStatistics.h"

namespace {

std::shared_ptr<Error> emptyUrlError() {
    return Error::make("Fatal Error", 0, {{"description", "empty url"}});
}

}  // namespace

std::string playFailedMessage(const std::optional<URL>& url) {
    return "play " + (url ? url->absoluteString() : std::string("(null)")) + " failured";
}

void startParserService() {
    // The new wrapper joins the running engine before the old one lets go, so a player still using the
    // engine through its own wrapper keeps it.
    GlobalSingleton::setVrnEngine(
        VrnService::initWithParams(GlobalSingleton::engineStartParams(Sandbox::documentsDirectory())));
}

void getTesmarWithUrl(const std::optional<URL>& url, const QVOrvuURLCompletion& completeHandler) {
    if (!url) {
        completeHandler(std::nullopt, emptyUrlError());
        return;
    }
    auto engine = GlobalSingleton::vrnEngine();
    // Without an engine there is no protected address to give.
    completeHandler(engine ? URL::URLWithString(engine->tesmarUrl(url->absoluteString())) : std::nullopt,
                    nullptr);
}

void testVrnServerWithUrl(const std::optional<URL>& url, const QVOrvuURLCompletion& completeHandler) {
    if (!url) {
        completeHandler(std::nullopt, emptyUrlError());
        return;
    }
    const std::string& text = url->absoluteString();
    if (!URL::URLWithString(text)) {
        auto message = playFailedMessage(url);
        QVLogger::error([message] { return std::optional<std::string>(message); }, __func__, __FILE__,
                        __LINE__);
        return;
    }
    auto engine = GlobalSingleton::vrnEngine();
    if (!engine) {
        completeHandler(std::nullopt, nullptr);
        return;
    }
    auto& statistics = QVEngineStatistics::shared();
    statistics.vrnCurrentUrl = engine->tesmarUrl(text);
    completeHandler(URL::URLWithString(engine->playUrl(statistics.vrnCurrentUrl)), nullptr);
    statistics.watchFlag = 1;
    statistics.schedulePlayCheck();
}

void stopOrvuVRN() {
    auto& statistics = QVEngineStatistics::shared();
    auto engine = GlobalSingleton::vrnEngine();
    if (!engine || !URL::URLWithString(statistics.vrnCurrentUrl)) {
        return;
    }
    engine->stopPlay(statistics.vrnCurrentUrl);
    statistics.watchFlag = 0;
}

std::optional<std::string> getErrorReport() {
    auto& statistics = QVEngineStatistics::shared();
    if (statistics.vrnCurrentUrl.empty()) {
        auto message = "nil TesmarUrl: " + statistics.vrnCurrentUrl;
        QVLogger::warning([message] { return std::optional<std::string>(message); }, __func__, __FILE__,
                          __LINE__);
        return std::nullopt;
    }
    auto engine = GlobalSingleton::vrnEngine();
    if (!engine) {
        return std::nullopt;
    }
    auto report = engine->playErrorsUrl(statistics.vrnCurrentUrl);
    if (report.empty()) {
        return std::nullopt;
    }
    return report;
}

void QVOrvuStreamParser::activateVRN() {
    if (auto engine = GlobalSingleton::vrnEngine()) {
        engine->activate();
    }
}
