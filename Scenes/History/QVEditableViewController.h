#pragma once
// The date-grouped editable list page of the play history or the favourites, made with its data source.
// Until the lists are built it shows only its title.

#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"

// A data source of the editable list.
class QVEditableViewControllerDelegate {
  public:
    virtual ~QVEditableViewControllerDelegate() = default;
};

class QVEditableViewController : public UIViewController {
  public:
    explicit QVEditableViewController(std::shared_ptr<QVEditableViewControllerDelegate> dataSource)
        : dataSource(std::move(dataSource)) {}
    std::string className() const override { return "QVEditableViewController"; }

    void viewDidLoad() override;

    const std::shared_ptr<QVEditableViewControllerDelegate> dataSource;
};
