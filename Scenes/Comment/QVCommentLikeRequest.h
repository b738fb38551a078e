#pragma once
// Likes one comment ("/tovik/like" of the user service). The completion receives the reply's "code" text,
// or nothing.

#include <any>
#include <optional>
#include <string>

#include "App/API/QVGetBaseRequest.h"

struct QVCommentContentRequest_Comments;

class QVCommentLikeRequest : public QVGetBaseRequest {
  public:
    QVCommentLikeRequest();

    // A std::string, or nothing when the text is not a JSON object or has no text "code".
    std::any responseToModel(const std::optional<std::string>& text) override;

    // The like's parameters; none when the comment lacks its id, its author's id or name, which the
    // service needs to credit the like.
    static std::optional<QVParams> likeParameters(const QVCommentContentRequest_Comments& comment,
                                                  const std::string& vid, const std::string& source);
};
