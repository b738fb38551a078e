#pragma once
// The index of a video within its album (/tovik/getindex on the search host), with which the player then
// loads the album's details. Callers set "gaid" and "gvid" in dynamicParameters; the handler's model is
// the index as std::int64_t, only for a reply of status "200" that carries one.

#include "App/API/QVGetBaseRequest.h"

class QVGetIndexRequest : public QVGetBaseRequest {
  public:
    QVGetIndexRequest();

    std::any responseToModel(const std::optional<std::string>& text) override;
};
