#pragma once
// One page of a video's comments from the user service ("/tovik/getcomment"). The reply's "data" object
// is handed over as a QVCommentContentRequest_Data.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "App/API/Models/QVCommentContentRequest_Comments.h"
#include "App/API/Models/QVCommentContentRequest_Data.h"
#include "App/API/QVGetBaseRequest.h"

using QVCommentPtr = std::shared_ptr<QVCommentContentRequest_Comments>;

class QVCommentContentRequest : public QVGetBaseRequest {
  public:
    QVCommentContentRequest();

    // The reply's data (a std::shared_ptr<QVCommentContentRequest_Data>), or nothing.
    std::any responseToModel(const std::optional<std::string>& text) override;

    // The "data" object of a reply text; none when the text is not a JSON object or has no object there.
    static std::shared_ptr<QVCommentContentRequest_Data> dataFromReply(std::string_view text);

    // The parameters of the first page (`more` false) or of the page after `cursorId`.
    static QVParams pageParameters(const std::string& vid, bool more, std::int64_t cursorId);
};
