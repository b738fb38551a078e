/*
 * Builds the address of the dislike call from the configured feedback host and passes the reply on
 * unparsed.
 */
#include "Scenes/Feed/QVDislikeRequest.h"

QVDislikeRequest::QVDislikeRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->feedback : std::string()) + "/tovik/dislike";
    dynamicParameters = QVParams{};
}

std::any QVDislikeRequest::responseToModel(const std::optional<std::string>& text) {
    // Without a reply the model is an empty any, so a cast to string finds nothing.
    if (!text) {
        return {};
    }
    return *text;
}
