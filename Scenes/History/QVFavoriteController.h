#pragma once
// The process-wide favourites data source. Until the favourites list is built it holds only the item list
// the application empties at logout.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVFavorItem.h"

#include "Scenes/History/QVEditableViewController.h"

class QVGetBaseRequest;

class QVFavoriteController : public QVEditableViewControllerDelegate {
  public:
    static std::shared_ptr<QVFavoriteController> shared();

    long pageSize = 50;
    bool refreshFlag = true;
    // The favourite ids shown by the list.
    std::vector<std::string> items;

    // Adds the item to the user's favourites on the service, replacing an add still under way; the
    // completion hears true when the service took it (code "0", or "20001" for one it already held).
    void addFavor(const QVFavorItem& item, std::function<void(bool success)> completion);

  private:
    std::shared_ptr<QVGetBaseRequest> addRequest_;
};
