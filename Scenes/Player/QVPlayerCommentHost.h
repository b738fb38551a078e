#pragma once
// The play page's side of the comments beside the video: it answers the comment list, the comment views
// and the input bar, and fills the comment sections of the page's table (headers and footers), passing
// everything on to the page while it lives.

#include <memory>

#include "Scenes/Comment/QVCommentList.h"
#include "Scenes/Comment/QVCommentViewDelegates.h"
#include "Scenes/Comment/QVWriteCommentView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITableViewDelegate.h"

class QVPlayerViewController;

class QVPlayerCommentHost : public QVCommentListDelegate,
                            public QVCommentViewsDelegate,
                            public QVWriteCommentViewDelegate,
                            public UITableViewDelegate,
                            public UIAlertViewDelegate,
                            public std::enable_shared_from_this<QVPlayerCommentHost> {
  public:
    static constexpr const char* kMicrophoneRefusedText = "麦克风尚未打开，去设置 > 隐私 > 麦克风页面开启";

    explicit QVPlayerCommentHost(const std::shared_ptr<QVPlayerViewController>& page) : page_(page) {}

    void commentListChanged() override;
    void commentListMessage(const std::string& text) override;
    void commentListCountTitle(const std::string& title) override;
    void commentFooterChanged(bool replaced) override;
    void writtenCommentSettled(bool accepted) override;
    double commentPlayTime() override;
    std::string commentSource() override;

    void replyCommentForCell(const NSIndexPath& indexPath) override;
    void replyCommentForHeader(long section) override;
    void speechSoundCommentsForCell(UIButton& playButton, const NSIndexPath& indexPath) override;
    void speechSoundCommentsForFooter(UIButton& playButton, long section) override;
    void resendComment(const QVCommentPtr& comment, long section) override;
    void floorsOpened(long section) override;
    void userLoginForComment() override;

    void sendWrittenComment(const std::string& text) override;
    void sendVoiceComment(const QVAudioInfo& info) override;
    void recordVoiceComments() override;
    void cancelCommentReply() override;
    void endCommentReply() override;
    void loginRefreshComments() override;
    void jumpToAppSetting() override;
    // The microphone alert: "去开启" opens the application's settings page, "取消" does nothing.
    void clickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) override;

    UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForFooterInSection(UITableView& tableView, long section) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    std::optional<double> heightForFooterInSection(UITableView& tableView, long section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  private:
    // After a recording was sent: the video plays again unless the user had paused it.
    static void resumeAfterRecording(QVPlayerViewController& page);

    std::weak_ptr<QVPlayerViewController> page_;
    std::shared_ptr<UIAlertView> microphoneAlert_;
};
