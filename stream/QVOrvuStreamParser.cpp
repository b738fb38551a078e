#include "stream/QVOrvuStreamParser.h"

#include "App/API/QVLogger.h"
#include "App/GlobalSingleton.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Sandbox.h"
#include "stream/QVVRNStatManager.h"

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
    vrnCurrentUrl() = engine->tesmarUrl(text);
    completeHandler(URL::URLWithString(engine->playUrl(vrnCurrentUrl())), nullptr);
    QVVRNStatManager::shared().startObserve();
}

void stopOrvuVRN() {
    auto engine = GlobalSingleton::vrnEngine();
    if (!engine || !URL::URLWithString(vrnCurrentUrl())) {
        return;
    }
    engine->stopPlay(vrnCurrentUrl());
    QVVRNStatManager::shared().stopObserve();
}

std::optional<std::string> getErrorReport() {
    if (vrnCurrentUrl().empty()) {
        auto message = "nil TesmarUrl: " + vrnCurrentUrl();
        QVLogger::warning([message] { return std::optional<std::string>(message); }, __func__, __FILE__,
                          __LINE__);
        return std::nullopt;
    }
    auto engine = GlobalSingleton::vrnEngine();
    if (!engine) {
        return std::nullopt;
    }
    auto report = engine->playErrorsUrl(vrnCurrentUrl());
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
