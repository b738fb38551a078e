#pragma once
// The play page's side of the comments beside the video: it answers the comment list, the comment views
// and the input bar, and fills the comment sections of the page's table (headers and footers), passing
// everything on to the page while it lives.

#include <memory>

#include "Scenes/Comment/QVCommentList.h"
#include "Scenes/Comment/QVCommentViewDelegates.h"
#include "Scenes/Comment/QVWriteCommentView.h"
#include "platform/uikit/UITableViewDelegate.h"

class QVPlayerViewController;

class QVPlayerCommentHost : public QVCommentListDelegate,
                            public QVCommentViewsDelegate,
                            public QVWriteCommentViewDelegate,
                            public UITableViewDelegate,
                            public std::enable_shared_from_this<QVPlayerCommentHost> {
  public:
    explicit QVPlayerCommentHost(const std::shared_ptr<QVPlayerViewController>& page) : page_(page) {}

    void commentListChanged() override;
    void commentListMessage(const std::string& text) override;
    void commentListCountTitle(const std::string& title) override;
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
    void loginRefreshComments() override;
    void jumpToAppSetting() override;

    UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForFooterInSection(UITableView& tableView, long section) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    std::optional<double> heightForFooterInSection(UITableView& tableView, long section) override;

  private:
    std::weak_ptr<QVPlayerViewController> page_;
};
