#pragma once
// The sex and age pages: a table of choices with the check icon on the current one; "确定" sends the
// marked choice to the user service ("gender" as the row's index, "age" as the row's year mark with the
// token) and, once accepted, stores it in the user record and closes the page.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"

class QVUpdataUserinfoRequest;
class UIButton;
class UIImageView;
class UILabel;

// A choice row: a bold title on the left, the check icon on the right, a line along the bottom.
class QVChoiceCell : public UITableViewCell {
  public:
    explicit QVChoiceCell(const std::string& reuseIdentifier);
    std::shared_ptr<UILabel> titleLabel;
    std::shared_ptr<UIImageView> chooseImageView;
};

// One age group: its text and the year mark stored as the user's age.
struct QVAgeModel {
    std::string title;
    bool isSelected = false;
    std::string ageId;
};

// The base of the two pages: the confirm button, the title and the choice table.
class QVChoicePage : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
  public:
    std::shared_ptr<UITableView> tableView;
    std::shared_ptr<QVUpdataUserinfoRequest> userinfoRequest;

    std::optional<double> heightForRowAtIndexPath(UITableView&, const NSIndexPath&) override { return 44; }
    std::optional<double> heightForHeaderInSection(UITableView&, long) override { return 10; }
    virtual void rightAction(const std::shared_ptr<UIButton>& sender) = 0;

  protected:
    void setupUI(const std::string& title);
};

class QVSetSexViewController : public QVChoicePage {
  public:
    std::string className() const override { return "QVSetSexViewController"; }
    std::optional<std::string> sexString;
    const std::vector<std::string> titleModel{"男", "女", "保密"};
    // Per row: whether its check icon is hidden.
    std::vector<bool> mockModel{true, true, true};

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    long numberOfRowsInSection(UITableView&, long) override { return 3; }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void rightAction(const std::shared_ptr<UIButton>& sender) override;
};

class QVEditAgeViewController : public QVChoicePage {
  public:
    std::string className() const override { return "QVEditAgeViewController"; }
    std::vector<std::shared_ptr<QVAgeModel>> ages;
    std::shared_ptr<QVAgeModel> curAge = std::make_shared<QVAgeModel>();

    void initAges(bool selected);
    // Marks the row of the stored age, when one matches.
    void updateCurAge();
    void viewDidLoad() override;
    long numberOfRowsInSection(UITableView&, long) override { return static_cast<long>(ages.size()); }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void rightAction(const std::shared_ptr<UIButton>& sender) override;
};
