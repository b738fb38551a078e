#include "Scenes/History/QVFavoriteController.h"

#include <nlohmann/json.hpp>

#include "App/API/QVGetBaseRequest.h"
#include "Scenes/Player/QVFavorModel.h"

std::shared_ptr<QVFavoriteController> QVFavoriteController::shared() {
    static auto controller = std::make_shared<QVFavoriteController>();
    return controller;
}

void QVFavoriteController::addFavor(const QVFavorItem& item, std::function<void(bool)> completion) {
    if (addRequest_) {
        addRequest_->cancelRequest();
    }
    addRequest_ = std::make_shared<QVGetBaseRequest>();
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    addRequest_->urlHeader = (hosts ? hosts->user : std::string()) + "/tovik/addcollection";
    // The content type goes out as its raw value, one above its place in the list of kinds.
    QVParams parameters{{"type", static_cast<std::int64_t>(item.contentType)},
                        {"source", item.source},
                        {"seid", item.seid},
                        {"bucket", item.bucket},
                        {"rid", item.rid}};
    switch (item.contentType) {
        case QVFeedItemContentType::Album:
            parameters["aid"] = item.aid;
            parameters["cid"] = item.categoryId;
            parameters["vid"] = item.vid;
            break;
        case QVFeedItemContentType::Video:
            parameters["cid"] = item.categoryId;
            parameters["vid"] = item.vid;
            break;
        case QVFeedItemContentType::Subject:
            parameters["tid"] = item.tid;
            break;
        default:
            break;
    }
    addRequest_->dynamicParameters = std::move(parameters);
    addRequest_->startRequest([completion](const std::any& model, std::shared_ptr<Error> error) {
        bool success = false;
        const auto* text = std::any_cast<std::string>(&model);
        if (!error && text) {
            auto reply = nlohmann::json::parse(*text, nullptr, false);
            if (reply.is_object()) {
                const auto value = QVFavorModel::replyCode(reply);
                success = value == "0" || value == "20001";
            }
        }
        if (completion) {
            completion(success);
        }
    });
}
