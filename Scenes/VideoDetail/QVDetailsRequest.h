#pragma once
// The album detail request (/tovik/detail on the search host): one album and one page of its episodes.
// Callers put "id", "cid" and "pn" or "index" into dynamicParameters; the handler's model is a
// QVDetailsItemsModelPtr, only for a reply whose status is the text "200" and that carries an album.

#include "App/API/QVGetBaseRequest.h"
#include "Scenes/VideoDetail/QVDetailsItemsModel.h"

class QVDetailsRequest : public QVGetBaseRequest {
  public:
    QVDetailsRequest();

    std::any responseToModel(const std::optional<std::string>& text) override;

    // The album of a reply text, or null when the reply is rejected.
    static QVDetailsItemsModelPtr albumFromReply(const std::optional<std::string>& text);
};
