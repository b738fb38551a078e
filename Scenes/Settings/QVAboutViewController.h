#pragma once
// The about page, opened from settings: logo, installed version and slogan above a table of the product's
// WeChat account, Weibo account and feedback QQ group (information only) and a row that recommends the app
// to friends through the share sheet.

#include <array>
#include <memory>
#include <string>

#include "App/View/QVBaseViewController.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Share/QVShareContainerView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class QVAboutViewController : public QVBaseViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public QVShareContentModelDelegate,
                              public QVShareDelegate {
  public:
    static constexpr const char* kPageId = "00S0020018_1";
    static constexpr const char* kMobPage = "Mob_about_us";
    static constexpr const char* kFeedbackQQGroup = "168032119";
    static constexpr const char* kShortText = "发现一个免费看大片的APP，还可以语音聊天哦！一起来吧！";
    static constexpr const char* kSmsText = "发现一个免费看大片的APP，还可以语音聊天哦！一起来吧！快来点击";

    std::string className() const override { return "QVAboutViewController"; }

    std::shared_ptr<UITableView> tableView;
    UIViewPtr tableHeaderView = std::make_shared<UIView>();
    std::shared_ptr<QVShareContainerView> shareView;
    // Row images, row titles, row details; one entry per section.
    const std::array<std::array<std::string, 4>, 3> mockModel{{
        {"18-2 关于我们微信", "18-2 关于我们微博", "18-2 关于我们qq", "18-2 关于我们分享我们"},
        {"关注微信公众号", "关注官方微博", "用户反馈QQ群", "把 Palvue 推荐给好友"},
        {"Palvue", "Palvue官网", kFeedbackQQGroup, " "},
    }};

    // The product's web page (the share link) and its logo picture, both on the share host.
    static std::string productPageAddress();
    static std::string sharePictureAddress();
    static std::string weiboText();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    std::optional<double> heightForFooterInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForFooterInSection(UITableView& tableView, long section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    void chooseSharePlatform(int shareType) override;
    void shareCompleteWithResult(bool success) override;
    void appNotInstalledForShareType(int shareType) override;
    void appNotSupportedForShareType(int shareType) override;

  private:
    void setupUI();
    void setupHeader();
    std::weak_ptr<QVAboutViewController> weakSelf();
};
