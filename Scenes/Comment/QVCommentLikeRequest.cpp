/*
 * Builds the address and parameters of a comment like and reduces the JSON reply to its code text.
 * likeParameters is static, so a caller can find out that a comment cannot be liked before it
 * makes a request.
 */
#include "Scenes/Comment/QVCommentLikeRequest.h"

#include "App/API/Models/QVCommentContentRequest_Comments.h"
#include "App/API/Models/QVCommentLikeRequest_Item.h"
#include "App/API/QVMapper.h"
#include "App/API/TovikAPI.h"

QVCommentLikeRequest::QVCommentLikeRequest() {
    auto& api = TovikAPI::sharedInstance();
    // With no host configuration the address is only the path "/tovik/like".
    urlHeader = (api._hosts ? api._hosts->user : std::string()) + "/tovik/like";
}

std::any QVCommentLikeRequest::responseToModel(const std::optional<std::string>& text) {
    auto item = text ? QVMapper<QVCommentLikeRequest_Item>::fromJSONString(*text) : nullptr;
    if (!item || !item->code) {
        return {};
    }
    return *item->code;
}

std::optional<QVParams> QVCommentLikeRequest::likeParameters(const QVCommentContentRequest_Comments& comment,
                                                             const std::string& vid,
                                                             const std::string& source) {
    if (!comment.commentIdKey || !comment.uidKey || !comment.nameKey) {
        return std::nullopt;
    }
    // Both ids travel as decimal text: id 42 is sent as "42".
    return QVParams{{"commentid", std::to_string(*comment.commentIdKey)},
                    {"touid", std::to_string(*comment.uidKey)},
                    {"name", *comment.nameKey},
                    {"vid", vid},
                    {"source", source}};
}
