#pragma once
// The channel page: one tab per sub-category of the channel (from the category filter list), each tab a
// feed page of that sub-category, paged horizontally under the tab row. A failed filter list covers the
// page with the network error view; the next usable list rebuilds the tabs.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/uikit/UIViewController.h"

struct subCategoryItem;
class FallPageMenu;
class QVNetworkErrorView;
class Error;

class FallContainViewController : public UIViewController {
  public:
    FallContainViewController() = default;
    ~FallContainViewController() override;
    std::string className() const override { return "FallContainViewController"; }

    std::int64_t channelId = 0;
    std::shared_ptr<FallPageMenu> pageMenu;
    std::vector<std::shared_ptr<subCategoryItem>> subCategoryItems;
    std::int64_t maxStringLength = 0;
    std::vector<UIViewControllerPtr> controllerArray;
    std::shared_ptr<QVNetworkErrorView> netErrorView;

    void addCategoryView();
    void refreshCategoryMenu();
    void requestFailed(const std::shared_ptr<Error>& error);
    void dealWithNetError(const std::shared_ptr<Error>& error);
    void viewWillAppear(bool animated) override;
    void viewDidLoad() override;
};
