#include "Scenes/UserCenter/QVChoicePages.h"

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVUserRequests.h"
#include "App/API/QVUserSession.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/Login/QVLoginSupport.h"
#include "Scenes/UserCenter/QVProfileFieldPage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/vendor/UMeng.h"

QVChoiceCell::QVChoiceCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    selectionStyle = UITableViewCellSelectionStyle::None;
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    double width = content->bounds().size.width;
    double height = 44;
    chooseImageView = std::make_shared<UIImageView>(imageWithName("15-11 用户信息选择icon"));
    chooseImageView->setFrame({width - 3 - 44, 0, 44, 44});
    chooseImageView->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin;
    content->addSubview(chooseImageView);
    titleLabel = std::make_shared<UILabel>(CGRect{15, 0, width - 80, height});
    titleLabel->setTextColor(UIColor::colorWithHexString("#444444"));
    titleLabel->setFont(UIFont::boldSystemFontOfSize(15));
    titleLabel->setText("男");
    content->addSubview(titleLabel);
    auto line = std::make_shared<UIView>(CGRect{0, height - 1, width, 1});
    line->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    line->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin;
    content->addSubview(line);
}

void QVChoicePage::setupUI(const std::string& title) {
    std::weak_ptr<QVChoicePage> weak = std::static_pointer_cast<QVChoicePage>(shared_from_this());
    profile_field::addConfirmButton(*this, weak, [weak](UIButton& sender) {
        if (auto self = weak.lock()) {
            self->rightAction(std::static_pointer_cast<UIButton>(sender.shared_from_this()));
        }
    });
    login_support::setPageTitle(*this, title);
    tableView = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Grouped);
    tableView->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    auto self = std::static_pointer_cast<QVChoicePage>(shared_from_this());
    tableView->setDataSource(self);
    tableView->setDelegate(self);
    view()->addSubview(tableView);
}

void QVSetSexViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    for (std::size_t row = 0; row < titleModel.size(); ++row) {
        if (sexString && titleModel[row] == *sexString) {
            mockModel[row] = false;
            break;
        }
    }
    setupUI("性别");
}

void QVSetSexViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    view()->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    MobClick::beginLogPageView("Mob_edit_sex");
}

void QVSetSexViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (userinfoRequest) {
        userinfoRequest->cancelRequest();
    }
    MobClick::endLogPageView("Mob_edit_sex");
}

UITableViewCellPtr QVSetSexViewController::cellForRowAtIndexPath(UITableView& table,
                                                                 const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVChoiceCell>(table.dequeueReusableCellWithIdentifier("cell"));
    if (!cell) {
        cell = std::make_shared<QVChoiceCell>("cell");
    }
    auto row = static_cast<std::size_t>(indexPath.row());
    cell->titleLabel->setText(titleModel[row]);
    cell->chooseImageView->setHidden(mockModel[row]);
    return cell;
}

void QVSetSexViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    auto row = static_cast<std::size_t>(indexPath.row());
    if (!mockModel[row]) {
        return;
    }
    mockModel.assign(mockModel.size(), true);
    mockModel[row] = false;
    table.reloadData();
}

void QVSetSexViewController::rightAction(const std::shared_ptr<UIButton>& sender) {
    std::size_t chosen = 0;
    for (std::size_t row = 0; row < mockModel.size(); ++row) {
        if (!mockModel[row]) {
            chosen = row;
            break;
        }
    }
    std::string title = titleModel[chosen];
    std::weak_ptr<UIViewController> weak = shared_from_this();
    profile_field::send(userinfoRequest,
                        {{{"gender", static_cast<int>(chosen)}},
                         [title](QVUserinfoModel& user) { user.gender = title; },
                         "性别修改成功",
                         nullptr},
                        weak, sender);
}

void QVEditAgeViewController::initAges(bool selected) {
    static const std::pair<const char*, const char*> kGroups[] = {
        {"60后及以前", "1960"}, {"70后", "1970"}, {"80后", "1980"},       {"85后", "1985"}, {"90后", "1990"},
        {"95后", "1995"},       {"00后", "2000"}, {"05后及以后", "2005"}, {"保密", "0"}};
    for (const auto& [title, ageId] : kGroups) {
        ages.push_back(std::make_shared<QVAgeModel>(QVAgeModel{title, selected, ageId}));
    }
}

void QVEditAgeViewController::updateCurAge() {
    auto user = QVUserSession::storedUser();
    if (!user || !user->age) {
        return;
    }
    for (const auto& age : ages) {
        if (age->ageId == *user->age) {
            age->isSelected = true;
            curAge = age;
        }
    }
}

void QVEditAgeViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    initAges(false);
    updateCurAge();
    setupUI("年龄");
}

UITableViewCellPtr QVEditAgeViewController::cellForRowAtIndexPath(UITableView& table,
                                                                  const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVChoiceCell>(table.dequeueReusableCellWithIdentifier("cellID"));
    if (!cell) {
        cell = std::make_shared<QVChoiceCell>("cellID");
    }
    const auto& model = ages[static_cast<std::size_t>(indexPath.row())];
    cell->titleLabel->setText(model->title);
    cell->chooseImageView->setHidden(!model->isSelected);
    return cell;
}

void QVEditAgeViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    for (const auto& age : ages) {
        age->isSelected = false;
    }
    curAge = ages[static_cast<std::size_t>(indexPath.row())];
    curAge->isSelected = true;
    table.reloadData();
}

void QVEditAgeViewController::rightAction(const std::shared_ptr<UIButton>& sender) {
    auto user = QVUserSession::storedUser();
    if (user && user->age && *user->age == curAge->ageId) {
        if (auto navigation = navigationController()) {
            navigation->popViewControllerAnimated(true);
        }
        return;
    }
    std::weak_ptr<UIViewController> weak = shared_from_this();
    auto chosen = curAge;
    profile_field::send(userinfoRequest,
                        {{{"age", chosen->ageId}, {"token", user ? user->token.value_or("") : std::string()}},
                         [weak](QVUserinfoModel& record) {
                             // The group marked when the reply is handled.
                             if (auto self = std::static_pointer_cast<QVEditAgeViewController>(weak.lock())) {
                                 record.age = self->curAge->ageId;
                             }
                         },
                         "年龄修改成功",
                         nullptr},
                        weak, sender);
}
