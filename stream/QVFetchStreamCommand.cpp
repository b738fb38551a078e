#include "stream/QVFetchStreamCommand.h"

#include "App/API/LevelledLogger.h"
#include "App/API/Models/QVFetchStreamExternalResponse.h"
#include "App/API/Models/QVFetchStreamNetsResponse.h"
#include "App/API/Models/QVFetchStreamOrvuResponse.h"
#include "App/API/QVDeviceInfo.h"
#include "App/API/QVMapper.h"
#include "App/API/TovikAPI.h"
#include "App/Error+QV.h"
#include "App/View/URLRequest+QV.h"
#include "platform/crypto/MD5.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "stream/QVStreamSecrets.h"

QVFetchStreamCommand::QVFetchStreamCommand() {
    completionNotificationName = kCompletionNotification;
}

QVFetchStreamCommand::QVFetchStreamCommand(const QVFetchStreamCommand& other)
    : BaseCommand(other), vid(other.vid), source(other.source), feature(other.feature) {}

std::shared_ptr<BaseCommand> QVFetchStreamCommand::newInstance() const {
    return std::make_shared<QVFetchStreamCommand>();
}

std::shared_ptr<QVFetchStreamCommand> QVFetchStreamCommand::copyCommand() const {
    auto fresh = std::static_pointer_cast<QVFetchStreamCommand>(copy());
    fresh->vid = vid;
    fresh->source = source;
    fresh->feature = feature;
    return fresh;
}

std::string QVFetchStreamCommand::signature(const std::string& vid, const std::string& salt,
                                            const std::string& platid) {
    return MD5::hex(vid + salt + platid);
}

URLRequest QVFetchStreamCommand::createFetchRequest(const std::string& address) {
    auto request = createRequestObject(address);
    auto& api = TovikAPI::sharedInstance();
    TovikPlayer player = api._player.value_or(TovikPlayer{});
    switch (source) {
        case QVFetchStreamSource::Orvu: {
            setQuery(request, "vtype", kOrvuStreamTypes);
            setQuery(request, "splatid",
                     feature == QVFetchStreamFeature::Live ? player.live : player.splatid);
            const char* playid = feature == QVFetchStreamFeature::Video  ? "0"
                                 : feature == QVFetchStreamFeature::Live ? "1"
                                                                         : "2";
            setQuery(request, "playid", playid);
            setQuery(request, "tss", feature == QVFetchStreamFeature::Download ? "no" : "ios");
            break;
        }
        case QVFetchStreamSource::Nets: {
            setQuery(request, "splatid", player.netdisk);
            setQuery(request, "unique_id", QVDeviceInfo::currentFacts().deviceIdentifier.value_or(""));
            const char* type = feature == QVFetchStreamFeature::Video      ? "1"
                               : feature == QVFetchStreamFeature::Download ? "0"
                                                                           : "";
            setQuery(request, "type", type);
            break;
        }
        case QVFetchStreamSource::Other:
            setQuery(request, "splatid", player.splatid);
            setQuery(request, "format", "3,2,1,0");
            break;
    }
    setQuery(request, "platid", player.platid);
    setQuery(request, "key", signature(vid.value_or(""), qv_stream_secrets::signSalt(), player.platid));
    setQuery(request, "gvid", vid.value_or(""));
    request.setTimeoutInterval(kTimeout);
    return request;
}

namespace {

std::any mapReply(QVFetchStreamSource source, const std::string& text, std::string* status) {
    auto take = [status](auto model) -> std::any {
        if (!model) {
            return {};
        }
        *status = model->status;
        return model;
    };
    switch (source) {
        case QVFetchStreamSource::Nets:
            return take(QVMapper<QVFetchStreamNetsResponse>::fromJSONString(text));
        case QVFetchStreamSource::Other:
            return take(QVMapper<QVFetchStreamExternalResponse>::fromJSONString(text));
        case QVFetchStreamSource::Orvu:
            break;
    }
    return take(QVMapper<QVFetchStreamOrvuResponse>::fromJSONString(text));
}

}  // namespace

void QVFetchStreamCommand::main() {
    error = nullptr;
    std::string host;
    if (auto& hosts = TovikAPI::sharedInstance()._hosts) {
        host = hosts->securityPlay;
    }
    auto request = createFetchRequest(host + kPath);

    std::shared_ptr<HTTPURLResponse> response;
    std::shared_ptr<Error> failure;
    auto body = sendSynchronousRequest(request, &response, &failure);
    if (!body) {
        error = failure;
        reportFailure();
        return;
    }
    if (!wasCallSuccessful(response, failure)) {
        error = nullptr;
        reportFailure();
        return;
    }

    std::optional<std::string> plain;
    if (auto key = qv_stream_secrets::replyKey()) {
        plain = decodeJSON(*body, *key);
    }
    if (!plain) {
        error = initWithMsg("decrypt failed, code: -1");
        reportFailure();
        return;
    }

    std::string replyStatus;
    results = mapReply(source, *plain, &replyStatus);
    if (!results.has_value()) {
        reportFailure();
        return;
    }
    // A reply the service marks as failed carries no usable addresses; reporting it as a success would
    // hide the failure from the player's fall-back.
    if (replyStatus != "200") {
        error = initWithMsg("server error, code: " + replyStatus);
        QV_LOG_WARNING("command failed");
        reportFailure();
        return;
    }
    status = 1;
    sendCompletionNotification();
    QV_LOG_INFO("command success");
}

void QVFetchStreamCommand::reportFailure() {
    status = -1;
    NotificationCenter::defaultCenter().postNotificationName(completionNotificationName, copyCommand());
}

std::optional<nlohmann::json> QVFetchStreamCommand::convertStringToDictionary(const std::string& text) {
    nlohmann::json parsed;
    if (!JSONSerialization::JSONObjectWithData(text, parsed) || !parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}
