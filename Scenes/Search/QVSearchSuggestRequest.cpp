/*
 * Builds the suggestion URL and turns a reply into a list of items, giving an empty std::any for a
 * missing, unparsable or non-200 reply.
 */
#include "Scenes/Search/QVSearchSuggestRequest.h"

#include <cstdio>

#include "App/API/Models/QVSearchSuggestResponse.h"
#include "App/API/QVMapper.h"

QVSearchSuggestModel& QVSearchSuggestModel::shared() {
    static QVSearchSuggestModel model;
    return model;
}

QVSearchSuggestRequest::QVSearchSuggestRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->search : std::string()) + "/tovik/suggest";
}

std::any QVSearchSuggestRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto reply = QVMapper<QVSearchSuggestResponse>::fromJSONString(*text);
    long long status = 0;
    char tail = 0;
    // The %c catches trailing characters: "200" converts one field and passes, "200x" converts two
    // and fails, and an empty status converts none.
    if (!reply || std::sscanf(reply->status.c_str(), "%lld%c", &status, &tail) != 1 || status != 200) {
        return {};
    }
    // The row a suggestion is shown at is not known until the list shows it.
    for (const auto& item : reply->items) {
        item->index = -1;
    }
    return std::make_shared<QVSearchSuggestItems>(std::move(reply->items));
}
