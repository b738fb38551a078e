/*
 * Sends favourites requests and reduces each reply to one short answer. The check, add and remove
 * methods build their parameters and pass them to send with their own slot and kind. Its callback
 * reads the reply by kind and calls whatever completeHandler is set at that moment, not the one
 * set when the request began.
 */
#include "Scenes/Player/QVFavorModel.h"

#include <nlohmann/json.hpp>

#include "App/API/QVGetBaseRequest.h"

namespace {

class QVFavorRequest : public QVGetBaseRequest {
  public:
    explicit QVFavorRequest(const std::string& path) {
        const auto& hosts = TovikAPI::sharedInstance()._hosts;
        urlHeader = (hosts ? hosts->user : std::string()) + path;
    }
};

// Zero means held: {"data":{"existing":0}} and "0" give true, while 1, a missing field or a "data"
// that is no object gives false.
bool holdsItem(const nlohmann::json& reply) {
    auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) {
        return false;
    }
    auto existing = data->find("existing");
    if (existing == data->end()) {
        return false;
    }
    return (existing->is_number_integer() && existing->get<std::int64_t>() == 0) ||
           (existing->is_string() && existing->get<std::string>() == "0");
}

// The content type as requests carry it: its raw value, one above its position in the list of types.
std::string typeText(const QVFavorItem& item) {
    return std::to_string(static_cast<std::int64_t>(item.contentType));
}

}  // namespace

// The number 200 and the text "200" both give "200"; a fraction or a boolean gives nothing.
std::optional<std::string> QVFavorModel::replyCode(const nlohmann::json& reply) {
    auto code = reply.find("code");
    if (code == reply.end()) {
        return std::nullopt;
    }
    if (code->is_string()) {
        return code->get<std::string>();
    }
    if (code->is_number_integer()) {
        return std::to_string(code->get<std::int64_t>());
    }
    return std::nullopt;
}

QVFavorModel& QVFavorModel::shared() {
    static QVFavorModel model;
    return model;
}

void QVFavorModel::reset() {
    for (auto* slot : {&check_, &add_, &remove_}) {
        if (*slot) {
            (*slot)->cancelRequest();
            slot->reset();
        }
    }
    completeHandler = nullptr;
    items.clear();
}

void QVFavorModel::send(std::shared_ptr<QVGetBaseRequest>& slot, const std::string& path, int kind,
                        std::map<std::string, nlohmann::json> parameters) {
    if (slot) {
        slot->cancelRequest();
    }
    auto request = std::make_shared<QVFavorRequest>(path);
    request->dynamicParameters = std::move(parameters);
    // Captures the bare this, so the model must outlive its requests, as the one from shared()
    // does while the program runs.
    request->startRequest([this, kind](const std::any& model, std::shared_ptr<Error> error) {
        std::optional<std::string> answer;
        const auto* text = std::any_cast<std::string>(&model);
        if (error || !text) {
            answer = std::string();
        } else {
            // With exceptions off, malformed text parses to a discarded value, which is no object
            // and takes the same branch as an array. A check then reports the item as not held,
            // while an add or remove reports the empty text, as after a transport failure.
            auto reply = nlohmann::json::parse(*text, nullptr, false);
            if (!reply.is_object()) {
                answer = kind == kCheck ? std::nullopt : std::optional<std::string>(std::string());
            } else if (kind == kCheck) {
                answer = holdsItem(reply) ? std::optional<std::string>("0") : std::nullopt;
            } else {
                answer = replyCode(reply);
            }
        }
        if (completeHandler) {
            // Called through a copy, since the handler may replace or clear completeHandler while
            // it is still running.
            auto handler = completeHandler;
            handler(answer, kind);
        }
    });
    slot = request;
}

void QVFavorModel::checkCollection(const QVFavorItem& item) {
    send(check_, "/tovik/checkcollection", kCheck, {{"id", item.favorId}, {"type", typeText(item)}});
}

void QVFavorModel::addCollection(const QVFavorItem& item) {
    // The item's id travels as "vid" here, but as "id" in a check or removal.
    send(add_, "/tovik/addcollection", kAdd,
         {{"vid", item.favorId},
          {"type", typeText(item)},
          {"cid", std::to_string(item.categoryId)},
          {"source", item.source},
          {"seid", item.seid},
          {"bucket", item.bucket},
          {"aid", item.aid},
          {"tid", item.tid},
          {"rid", item.rid}});
}

void QVFavorModel::removeCollection(const QVFavorItem& item) {
    send(remove_, "/tovik/removecollection", kRemove, {{"id", item.favorId}, {"type", typeText(item)}});
}
