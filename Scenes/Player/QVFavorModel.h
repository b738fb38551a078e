#pragma once
// The user's favourites service as pages use it: check, add or remove one item on the "user" host. Every
// answer goes to the one completion slot with its kind, so only the latest handler hears it; a new request
// of a kind replaces the pending one of that kind.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "App/API/Models/QVFavorItem.h"

class QVGetBaseRequest;

class QVFavorModel {
  public:
    enum Kind : int { kCheck = 1, kAdd = 2, kRemove = 3 };
    // (answer, kind): a check answers "0" when the service holds the item and none otherwise; an add or a
    // remove answers the reply's code; a transport failure answers the empty text.
    using CompleteHandler = std::function<void(const std::optional<std::string>& value, int kind)>;

    static QVFavorModel& shared();
    // The reply's "code" as text (a whole number written out); nothing when it has none.
    static std::optional<std::string> replyCode(const nlohmann::json& reply);

    CompleteHandler completeHandler;
    std::vector<QVFavorItem> items;

    void checkCollection(const QVFavorItem& item);
    void addCollection(const QVFavorItem& item);
    void removeCollection(const QVFavorItem& item);
    // Forgets the handler and every pending request (between tests).
    void reset();

  private:
    void send(std::shared_ptr<QVGetBaseRequest>& slot, const std::string& path, int kind,
              std::map<std::string, nlohmann::json> parameters);
    std::shared_ptr<QVGetBaseRequest> check_;
    std::shared_ptr<QVGetBaseRequest> add_;
    std::shared_ptr<QVGetBaseRequest> remove_;
};
