#pragma once
// The user's favourites service as the play page and the home feed use it: check, add or remove one item.
// Every answer goes to the one completion slot with its kind, so only the latest handler hears it; a new
// request of a kind cancels the pending one of that kind, whose answer is then never delivered.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVFavorItem.h"

class QVAddFavorRequest;
class QVBatchDeleteFavorRequest;
class QVDeleteFavorRequest;
class QVGetBaseRequest;
class QVIsFavorRequest;

class QVFavorModel {
  public:
    enum Kind : int { kCheck = 1, kAdd = 2, kRemove = 3 };
    // (answer, kind): a check answers "0" when the service holds the item and none otherwise; an add or a
    // remove answers the reply's code ("0" done; for an add "20001" also), none when the reply has none; a
    // transport failure answers the empty text.
    using CompleteHandler = std::function<void(const std::optional<std::string>& value, int kind)>;

    static QVFavorModel& shared();

    CompleteHandler completeHandler;
    // Kept for a caller that removes several favourites at once; none of the model's operations uses it.
    std::shared_ptr<QVBatchDeleteFavorRequest> batchDeleteFavorRequest;
    std::vector<QVFavorItem> items;

    void checkCollection(const QVFavorItem& item);
    void addCollection(const QVFavorItem& item);
    void removeCollection(const QVFavorItem& item);
    // Forgets the handler and every pending request (between tests).
    void reset();

  private:
    void send(std::shared_ptr<QVGetBaseRequest> request, std::shared_ptr<QVGetBaseRequest>& slot, int kind);
    std::shared_ptr<QVGetBaseRequest> isFavorRequest_;
    std::shared_ptr<QVGetBaseRequest> addFavorRequest_;
    std::shared_ptr<QVGetBaseRequest> deleteFavorRequest_;
};
