#pragma once
// The process-wide favourites of the logged-in user as the favourites service keeps them: the data source
// of the favourites list (pages of 50, deletes in one batch, a tap opens the player, the topic page or the
// web page) and the add that the home feed uses.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVFavorItem.h"
#include "Scenes/Favorite/QVFavorReplies.h"
#include "Scenes/History/QVEditableViewController.h"

class QVGetBaseRequest;
class QVRequestWithResponseBase;

class QVFavoriteController : public QVEditableViewControllerDelegate {
  public:
    static constexpr long kPageSize = 50;

    static std::shared_ptr<QVFavoriteController> shared();

    bool refreshFlag = true;
    // The favourites loaded so far, in the order of the service's pages.
    std::vector<QVFavorItem> items;

    // Adds the item to the user's favourites on the service, replacing an add still under way; the
    // completion hears true when the service took it (code "0", or "20001" for one it already held).
    void addFavor(const QVFavorItem& item, std::function<void(bool success)> completion);
    // Takes the records out of `items` and deletes them on the service in one batch; the completion hears
    // whether the service answered code 0 (codes 100004 to 100006 also end the login). A refusal, a reply
    // without a code or no answer at all puts the records back into `items` and completes with false.
    void removeFavorItems(const std::vector<QVFavorItem>& records,
                          std::function<void(bool success)> completion);

    std::string titleForEditableController(QVEditableViewController& list) override;
    std::vector<QVEditableItemPtr> getItemsForEditableController(QVEditableViewController& list) override;
    void editableControllerSetRefresh(QVEditableViewController& list) override;
    void loadMoreItems(QVEditableViewController& list, LoadCompletion completion,
                       ErrorProcesser errorProcesser) override;
    void deleteItemsByIds(QVEditableViewController& list, const std::vector<std::string>& ids,
                          std::function<void(bool)> completion) override;
    UIViewPtr getEmptyViewForEditableController(QVEditableViewController& list) override;
    void didSelectItemId(QVEditableViewController& list, const std::string& itemId) override;

  private:
    std::shared_ptr<QVGetBaseRequest> addRequest_;
    std::shared_ptr<QVRequestWithResponseBase> syncRequest_;
    std::shared_ptr<QVRequestWithResponseBase> listRequest_;
};
