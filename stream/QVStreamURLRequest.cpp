#include "stream/QVStreamURLRequest.h"

#include "App/API/BaseCommand.h"
#include "App/API/QVDeviceInfo.h"
#include "App/API/QVMapper.h"
#include "App/API/TovikAPI.h"
#include "platform/foundation/Error.h"
#include "stream/QVExternalStreamResponse.h"
#include "stream/QVNetsStreamResponse.h"
#include "stream/QVStreamSecrets.h"
#include "stream/ZMOrvuStreamRequestItem.h"

namespace {

// The JSON model layer's failure to read a text that is no JSON object.
std::shared_ptr<Error> readingError() {
    return Error::withDescription(CocoaErrorDomain, CocoaErrorPropertyListRead,
                                  "The reply is not a JSON object.");
}

}  // namespace

QVStreamURLRequest::QVStreamURLRequest() : unique_id(QVDeviceInfo::currentFacts().deviceIdentifier) {
    if (auto& hosts = TovikAPI::sharedInstance()._hosts) {
        urlHead = hosts->play + kPath;
    }
}

std::map<std::string, std::string> QVStreamURLRequest::generateParamDict() const {
    auto out = ZMRequestBase::generateParamDict();
    auto add = [&out](const char* name, const std::optional<std::string>& value) {
        if (value) {
            out[name] = *value;
        }
    };
    add("gvid", gvid);
    add("platid", platid);
    add("tss", tss);
    add("splatid", splatid);
    add("vtype", vtype);
    add("playid", playid);
    add("key", key);
    add("src", src);
    add("p1", p1);
    add("p2", p2);
    add("unique_id", unique_id);
    add("type", type);
    return out;
}

void QVStreamURLRequest::startRequestWithBlock(Completion completion) {
    completion_ = std::move(completion);
    startRequest();
}

std::optional<std::string> QVStreamURLRequest::decipher(const std::string& text) {
    auto key = qv_stream_secrets::legacyReplyKey();
    return key ? BaseCommand::decodeJSON(text, *key) : std::nullopt;
}

void QVStreamURLRequest::dealWithResponseJson(const std::optional<std::string>& text,
                                              std::shared_ptr<Error> error) {
    auto plain = decipher(text.value_or("")).value_or("");
    if (!completion_) {
        return;
    }
    auto completion = completion_;
    if (error) {
        completion({}, error);
        return;
    }
    auto [model, lastError] = readReply(plain);
    completion(model, lastError);
}

std::pair<std::any, std::shared_ptr<Error>> QVStreamURLRequest::readReply(const std::string& plain) {
    std::shared_ptr<Error> lastError;
    if (auto orvu = QVMapper<ZMOrvuStreamRequestItem>::fromJSONString(plain)) {
        if (orvu->status == "200" && orvu->data) {
            return {orvu, nullptr};
        }
    } else {
        lastError = readingError();
    }
    if (auto external = QVMapper<QVExternalStreamResponse>::fromJSONString(plain)) {
        lastError = nullptr;
        if (external->status == "200") {
            bool nets = external->streamModel && external->streamModel->source == "nets";
            if (!nets && external->streamModel) {
                return {external->streamModel, nullptr};
            }
        }
    } else {
        lastError = readingError();
    }
    std::shared_ptr<QVNetsVideoModel> video;
    if (auto nets = QVMapper<QVNetsStreamResponse>::fromJSONString(plain)) {
        lastError = nullptr;
        if (nets->status == "200" && nets->streamModel && nets->streamModel->videoList &&
            nets->streamModel->videoList->is_object()) {
            const auto& list = *nets->streamModel->videoList;
            auto name = list.find("default_play");
            if (name != list.end() && name->is_string()) {
                auto entry = list.find(name->get<std::string>());
                if (entry != list.end()) {
                    video = QVNetsVideoModel::fromEntry(*entry);
                }
            }
        }
    } else {
        lastError = readingError();
    }
    return {video ? std::any(video) : std::any(), lastError};
}
