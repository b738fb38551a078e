#pragma once
// The suggestion request (/tovik/suggest on the "search" host) with its reply and the process-wide
// suggestion model the suggestion list shows. The search bar sets the single parameter "q" to the field's
// text as typed; models are std::shared_ptr<std::vector<std::shared_ptr<QVSearchSuggestItem>>>, given only
// for a reply whose status reads 200.

#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVSearchSuggestItem.h"
#include "App/API/QVGetBaseRequest.h"

using QVSearchSuggestItems = std::vector<std::shared_ptr<QVSearchSuggestItem>>;

struct QVSearchSuggestModel {
    // The keyword whose reply filled the model.
    std::string keyWord;
    QVSearchSuggestItems items;

    static QVSearchSuggestModel& shared();
};

class QVSearchSuggestRequest : public QVGetBaseRequest {
  public:
    QVSearchSuggestRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
};
