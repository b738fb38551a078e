#pragma once
// The single-item requests of the favourites service on the "user" host. Callers put "id" and "type" (or
// the add parameters) into dynamicParameters; each request hands its handler a text model: the add and the
// remove their reply's "code", the check "0" exactly when the item is a favourite; none otherwise. The
// album-id list, the list page and the batch removal are the exceptions noted at each.

#include "App/API/QVGetBaseRequest.h"
#include "App/API/QVPostBaseRequest.h"

class QVAddFavorRequest : public QVGetBaseRequest {
  public:
    QVAddFavorRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
};

class QVIsFavorRequest : public QVGetBaseRequest {
  public:
    QVIsFavorRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
};

class QVDeleteFavorRequest : public QVGetBaseRequest {
  public:
    QVDeleteFavorRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
};

// The album ids of all the user's favourite albums; no parameters of its own (the token travels among the
// common ones). Hands over a QVCollectionIDResponse when the reply's status is the text "200", else none.
class QVCollectionIDListRequest : public QVGetBaseRequest {
  public:
    QVCollectionIDListRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
};

// Removes several favourites at once: the merged parameters (common, then dynamicParameters) travel as one
// JSON object of texts. The model is the reply's "code" as text, none when the reply has none.
class QVBatchDeleteFavorRequest : public QVPostBaseRequest {
  public:
    QVBatchDeleteFavorRequest();
    QVHTTPClient::ParameterEncoding parameterEncoding() const override;
    std::any responseToModel(const std::optional<std::string>& text) override;
};

// One page of 20 favourites; callers put "start" into dynamicParameters. The model is the page as a
// QVFavorItemModel, none when the reply is not a JSON object.
class QVCollectionlistRequest : public QVGetBaseRequest {
  public:
    QVCollectionlistRequest();
    QVParams specialParameters() const override;
    std::any responseToModel(const std::optional<std::string>& text) override;
};
