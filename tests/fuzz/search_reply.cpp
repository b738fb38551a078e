// The search replies as the search screens turn them into rows: a search page into the result model, a
// suggestion reply into the suggestion list, a recommendation reply into recommendation rows.
// Input: one option byte (mod 3: 0 search, 1 suggestions, 2 recommendations), then the reply text.

#include <cstdint>
#include <memory>
#include <string>

#include "App/API/Models/QVFeedResponse.h"
#include "Scenes/Feed/QVFeedRequest.h"
#include "Scenes/Search/QVSearchResultRequest.h"
#include "Scenes/Search/QVSearchSuggestRequest.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Made once: a request reads its host when it is made, not when it maps a reply.
struct SearchReaders {
    std::shared_ptr<QVSearchResultRequest> search = std::make_shared<QVSearchResultRequest>();
    std::shared_ptr<QVSearchSuggestRequest> suggest = std::make_shared<QVSearchSuggestRequest>();
    std::shared_ptr<QVFeedRequest> recommend = std::make_shared<QVFeedRequest>();
};

}  // namespace

PALVUE_FUZZ_TARGET(search_reply) {
    static SearchReaders* readers = new SearchReaders();
    fuzz::FuzzInput input(data, size);
    const uint8_t option = input.byte() % 3;
    const std::string text = input.restText();
    switch (option) {
        case 0: {
            auto model = readers->search->responseToModel(text);
            if (auto found = std::any_cast<std::shared_ptr<QVSearchResultModel>>(&model)) {
                fuzz::require(*found != nullptr, "a given model is there");
                for (const auto& item : (*found)->items) {
                    fuzz::require(item && item->index == -1 && !item->hasResult, "rows start unplaced");
                }
            } else {
                fuzz::require(!model.has_value(), "no model is nothing");
            }
            break;
        }
        case 1: {
            auto model = readers->suggest->responseToModel(text);
            if (auto found = std::any_cast<std::shared_ptr<QVSearchSuggestItems>>(&model)) {
                fuzz::require(*found != nullptr, "a given list is there");
            } else {
                fuzz::require(!model.has_value(), "no list is nothing");
            }
            break;
        }
        default: {
            auto model = readers->recommend->responseToModel(text);
            if (auto found = std::any_cast<std::shared_ptr<QVFeedResponse>>(&model); found && *found) {
                auto rows = searchItemsFromFeed(**found);
                fuzz::require(rows.size() <= (*found)->items.size(), "one row a card at most");
                for (const auto& row : rows) {
                    fuzz::require(!row->hasResult && row->contentType == 1,
                                  "recommendations are not results");
                }
            }
            break;
        }
    }
    return 0;
}
