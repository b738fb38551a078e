#include "App/API/FliterListAPI.h"

#include "App/API/Models/FliterListResponse.h"
#include "App/API/Models/QVFeedResponse.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVMapper.h"
#include "platform/foundation/UserDefaults.h"

FliterListAPI::FliterListAPI() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->user : std::string()) + "/tovik/filterlist";
}

std::any FliterListAPI::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto model = QVMapper<FliterListResponse>::fromJSONString(*text);
    if (!model) {
        return {};
    }
    return model;
}

void FliterListAPI::startRequestWithCache(CompletedHandler handler) {
    completedHandler = std::move(handler);
    std::weak_ptr<QVGetBaseRequest> weakSelf = weak_from_this();
    request = sharedClient().request(
        "GET", urlHeader.value_or(""), parameters(), QVHTTPClient::ParameterEncoding::URL, {},
        requestTimeout(),
        [weakSelf](const std::optional<std::string>& text, std::shared_ptr<HTTPURLResponse>,
                   std::shared_ptr<Error> error) {
            auto self = std::static_pointer_cast<FliterListAPI>(weakSelf.lock());
            if (self) {
                self->handleReply(error ? std::nullopt : text, error);
            }
        },
        maxReplyBytes());
}

void FliterListAPI::handleReply(const std::optional<std::string>& text, const std::shared_ptr<Error>& error) {
    auto defaults = UserDefaults::standardUserDefaults();
    if (text) {
        auto model = responseToModel(text);
        // Only a reply that maps may stand in for the tabs later; anything else would replace a good copy.
        if (model.has_value()) {
            defaults->setString(*text, kCacheKey);
            defaults->synchronize();
        }
        if (completedHandler) {
            completedHandler(model, nullptr);
        }
    } else {
        if (auto cached = defaults->stringForKey(kCacheKey); cached && completedHandler) {
            completedHandler(responseToModel(cached), nullptr);
        }
        if (completedHandler) {
            completedHandler({}, error);
        }
    }
    completedHandler = nullptr;
}

FliterResultAPI::FliterResultAPI() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->user : std::string()) + "/tovik/filter";
}

std::any FliterResultAPI::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto model = QVMapper<QVFeedResponse>::fromJSONString(*text);
    if (!model) {
        return {};
    }
    return model;
}
