/*
 * Fetches the hot search words and keeps the newest parsed reply in one process-wide list. The
 * reply callback rewrites that shared list before it calls the handler, so a handler can read the
 * new words at once.
 */
#include "Scenes/Search/QVSearchHotModel.h"

#include "App/API/Models/QVSearchHotRequest_Item.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVMapper.h"
#include "platform/foundation/Error.h"

QVSearchHotModel& QVSearchHotModel::shared() {
    static QVSearchHotModel model;
    return model;
}

QVSearchHotListRequest::QVSearchHotListRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHead = (api._hosts ? api._hosts->search : std::string()) + "/tovik/toplist";
}

void QVSearchHotListRequest::startRequest(std::function<void(std::shared_ptr<Error>)> handler) {
    QVTextParams own;
    if (city) {
        own["city"] = *city;
    }
    auto parameters = TovikAPI::mergeParams({TovikAPI::sharedInstance().refreshedParams(), own, {}});
    // The client's own time-out applies here, not the 5 seconds of the other GET requests.
    request = QVHTTPClient::defaultClient().request(
        "GET", urlHead, parameters, QVHTTPClient::ParameterEncoding::URL, {}, 0,
        [handler](const std::optional<std::string>& text, std::shared_ptr<HTTPURLResponse>,
                  std::shared_ptr<Error> error) {
            // An error skips parsing even if text came with it. A null reply thus covers a
            // transport failure, an absent body and text the mapper rejects.
            auto reply = error || !text ? nullptr : QVMapper<QVSearchHotRequest_Item>::fromJSONString(*text);
            if (!reply) {
                if (handler) {
                    handler(error ? error : Error::make("QVSearchHotListRequest", -1));
                }
                return;
            }
            // The old words go only once a reply has parsed; one without data therefore empties
            // the list.
            auto& words = QVSearchHotModel::shared().hotListArray;
            words.clear();
            for (const auto& item : reply->data.value_or(decltype(reply->data)::value_type{})) {
                if (words.size() == QVSearchHotModel::kMaxWords) {
                    break;
                }
                // An entry without a name still takes a place, as an empty string, and counts
                // towards the limit.
                words.push_back(item->name.value_or(""));
            }
            if (handler) {
                handler(nullptr);
            }
        });
}
