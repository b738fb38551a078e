/*
 * Hands out one process-wide favourites controller and sends single additions to the service. An
 * add cancels the one before it, builds parameters from the item's kind, and keeps its request in
 * addRequest_ so that the next add can cancel it in turn. The reply handler captures just the
 * completion, so it touches no controller state.
 */
#include "Scenes/History/QVFavoriteController.h"

#include "Scenes/Favorite/QVFavorRequests.h"

std::shared_ptr<QVFavoriteController> QVFavoriteController::shared() {
    static auto controller = std::make_shared<QVFavoriteController>();
    return controller;
}

void QVFavoriteController::addFavor(const QVFavorItem& item, std::function<void(bool)> completion) {
    if (addRequest_) {
        addRequest_->cancelRequest();
    }
    addRequest_ = std::make_shared<QVAddFavorRequest>();
    // The content type goes out as its raw value, one above its place in the list of kinds.
    QVParams parameters{{"type", static_cast<std::int64_t>(item.contentType)},
                        {"source", item.source},
                        {"seid", item.seid},
                        {"bucket", item.bucket},
                        {"rid", item.rid}};
    // Each kind sends its own ids on top of the common ones: an album aid, cid and vid, a video
    // cid and vid, a subject tid alone.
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
        // A model that isn't a string gives a null pointer here, so it counts as a failure just as
        // an error does.
        const auto* code = std::any_cast<std::string>(&model);
        const bool success = !error && code && (*code == "0" || *code == "20001");
        if (completion) {
            completion(success);
        }
    });
}
