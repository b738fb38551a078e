#pragma once
// The page of one topic (`tid`, set by the opener): a header picture with the title over it, the topic's
// description on a dark band and its albums as rows. Pulling the list down stretches the header and blurs
// it more and more; scrolling up shrinks it into a 64-point bar. Back, favourite and share buttons float
// above. A tapped album plays in the player, or opens as a web page with a play-history record when native
// playback is off.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Share/QVShareContainerView.h"
#include "Scenes/TopicDetail/QVImageBlurProcessor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"

struct QVSubjectDetailsModel;
class BaseCommand;
class Notification;
class QVSubjectDetailsRequest;

class QVSubjectViewController1 : public UIViewController,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public QVImageBlurProcessorDelegate,
                                 public QVShareContainerViewDelegate,
                                 public QVShareDelegate {
  public:
    static constexpr const char* kPageId = "00S002003_1";
    static constexpr const char* kMobPage = "Mob_topic_detail";

    ~QVSubjectViewController1() override;
    std::string className() const override { return "QVSubjectViewController1"; }

    std::string tid;
    const double subtitleOffset = 10;
    const double tableOffset = 15;

    UIViewPtr magicView;
    UIImageViewPtr smallHeaderImageView;
    UIImageViewPtr smallBottomShadow;
    UILabelPtr smallTitleLabel;
    UIImageViewPtr headerImageView;
    UIImageViewPtr bottomShadow;
    UILabelPtr titleLabel;
    UILabelPtr subtitleLabel;
    std::shared_ptr<UITableView> tableView;
    std::optional<double> defaultTableOffset;
    std::optional<double> headerWidth;
    std::optional<double> headerHeight;
    std::shared_ptr<QVSubjectDetailsRequest> request;
    std::shared_ptr<QVSubjectDetailsModel> model;
    std::weak_ptr<UIButton> favorButton;
    bool favorFlag = false;
    std::shared_ptr<QVImageBlurProcessor> blurProcesser;
    std::shared_ptr<QVShareContainerView> shareView;
    bool processingFlag = false;
    // Shown instead of the content when the topic reply could not be read.
    UIViewPtr failureView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Leaving the stack gives the navigation bar this page hid back to the page below, which may never ask
    // for it itself (a channel feed under a linked topic); the search screen keeps it hidden.
    void willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) override;

    void startRequest();
    void backAction(UIControl& sender);
    void pageClickStatUpload(std::int64_t rank, const std::string& vid, const std::string& cid);

    // Favourite, through the queued favourite commands: the check on load, and add or remove on a tap. The
    // button follows only a confirmed reply; a refused answer or a network failure keeps it and says so, and
    // a login the service asks for is left to the login screen. A tap while an add or a remove awaits its
    // answer is ignored.
    void getFavorStatus();
    void favorAction(UIControl& sender);
    // Completions of the commands, on the main thread: the check's only while it is the latest, an add's or
    // a remove's whenever it is about this page's topic (the login screen runs a refused one again).
    void checkFavorDone(const Notification& notification);
    void favorDone(const Notification& notification);
    void disfavorDone(const Notification& notification);
    // Share: the report goes at once, then the sheet; a chosen target gets the topic's texts and picture.
    void shareAction(UIControl& sender);
    void chooseSharePlatform(int shareType) override;
    void shareCompleteWithResult(bool success) override;
    void appNotInstalledForShareType(int shareType) override;
    void appNotSupportedForShareType(int shareType) override;

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;

    void imageBlurProcessorDidFinish(const UIImagePtr& blurred) override;
    void imageBlurProcessorDidFail(int code) override;

  private:
    std::weak_ptr<QVSubjectViewController1> weakSelf();
    void setupContentViews();
    void showFailure();
    void setFavor(bool favor);
    // Runs `handler` on the main thread with the notification while the page lives.
    std::function<void(const Notification&)> onMainThread(
        void (QVSubjectViewController1::*handler)(const Notification&));
    // A network failure or refused login reported for an add or a remove of this page's topic.
    void favorCommandFailed(const Notification& notification);
    // Taps count again once an answer of that kind (add or remove) has come.
    void endFavorWait(bool adding);
    std::shared_ptr<BaseCommand> checkCommand_;
    // The add or remove awaiting its answer.
    std::shared_ptr<BaseCommand> favorCommand_;
};
