#pragma once
// The message list of the logged-in user (/tovik/getfeed on the user host, "isall" = 1); the model is a
// MsgListResponse holding the first page of the list (UserMsgStore::kPageItems), or none when the reply is
// not a JSON object.

#include "App/API/QVGetBaseRequest.h"

class UserMsgRequest : public QVGetBaseRequest {
  public:
    UserMsgRequest();
    QVParams specialParameters() const override;
    std::any responseToModel(const std::optional<std::string>& text) override;
    // The whole list comes in one reply, without pages, so it may be longer than a page of other lists;
    // the centre keeps its first page.
    std::uint64_t maxReplyBytes() const override;
};
