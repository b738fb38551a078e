#pragma once
// The process-wide favourites data source. Until the favourites list is built it holds only the item list
// the application empties at logout.

#include <memory>
#include <string>
#include <vector>

#include "Scenes/History/QVEditableViewController.h"

class QVFavoriteController : public QVEditableViewControllerDelegate {
  public:
    static std::shared_ptr<QVFavoriteController> shared();

    long pageSize = 50;
    bool refreshFlag = true;
    // The favourite ids shown by the list.
    std::vector<std::string> items;
};
