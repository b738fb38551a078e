/*
 * Sends single-item checks, adds and removals and passes their answers to one handler. Each
 * operation builds its request and hands it to send(), which cancels whatever the slot for that
 * kind still holds, stores the new request and starts it. Requests of different kinds run side by
 * side, so the handler has to tell their answers apart by the kind number.
 */
#include "Scenes/Favorite/QVFavorModel.h"

#include "Scenes/Favorite/QVFavorRequests.h"

namespace {

// The content type as requests carry it: its raw value.
std::int64_t favorTypeValue(const QVFavorItem& item) {
    return static_cast<std::int64_t>(item.contentType);
}

}  // namespace

QVFavorModel& QVFavorModel::shared() {
    static QVFavorModel model;
    return model;
}

void QVFavorModel::reset() {
    for (auto* slot : {&isFavorRequest_, &addFavorRequest_, &deleteFavorRequest_}) {
        if (*slot) {
            (*slot)->cancelRequest();
            slot->reset();
        }
    }
    // Released, its reply is never heard.
    batchDeleteFavorRequest.reset();
    completeHandler = nullptr;
    items.clear();
}

void QVFavorModel::send(std::shared_ptr<QVGetBaseRequest> request, std::shared_ptr<QVGetBaseRequest>& slot,
                        int kind) {
    if (slot) {
        slot->cancelRequest();
    }
    slot = request;
    request->startRequest([this, kind](const std::any& model, std::shared_ptr<Error> error) {
        std::optional<std::string> answer;
        // An error wins over any model and becomes the empty text. A model that is not a
        // std::string leaves the answer none, which is a different result from the empty text.
        if (error) {
            answer = std::string();
        } else if (const auto* text = std::any_cast<std::string>(&model)) {
            answer = *text;
        }
        if (completeHandler) {
            // The call goes through a copy, so a handler that replaces or clears completeHandler
            // does not destroy the function that is running.
            auto handler = completeHandler;
            handler(answer, kind);
        }
    });
}

void QVFavorModel::checkCollection(const QVFavorItem& item) {
    auto request = std::make_shared<QVIsFavorRequest>();
    request->dynamicParameters = {{"id", item.favorId}, {"type", favorTypeValue(item)}};
    send(request, isFavorRequest_, kCheck);
}

void QVFavorModel::addCollection(const QVFavorItem& item) {
    auto request = std::make_shared<QVAddFavorRequest>();
    // An add names the item by "vid", where the check and the removal send the same favorId as
    // "id".
    request->dynamicParameters = {{"vid", item.favorId},    {"type", favorTypeValue(item)},
                                  {"cid", item.categoryId}, {"source", item.source},
                                  {"seid", item.seid},      {"bucket", item.bucket},
                                  {"aid", item.aid},        {"tid", item.tid},
                                  {"rid", item.rid}};
    send(request, addFavorRequest_, kAdd);
}

void QVFavorModel::removeCollection(const QVFavorItem& item) {
    auto request = std::make_shared<QVDeleteFavorRequest>();
    request->dynamicParameters = {{"id", item.favorId}, {"type", favorTypeValue(item)}};
    send(request, deleteFavorRequest_, kRemove);
}
