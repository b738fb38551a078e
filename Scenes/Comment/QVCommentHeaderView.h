#pragma once
// The head of one comment's section: the group bar ("最热评论" or "最新评论") on the first section of a
// group, the author's round picture and name, how long ago the comment was made, the likes and the reply
// control. A like is shown at once and sent; the ids liked in the current list are remembered so that a
// comment is liked once.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Scenes/Comment/QVCommentContentRequest.h"
#include "Scenes/Comment/QVCommentViewDelegates.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

class QVCommentLikeRequest;

class QVCommentHeaderView : public UITableViewHeaderFooterView {
  public:
    static constexpr const char* kReuseIdentifier = "headerView";
    static constexpr const char* kLikeNotification = "Comment points praise";
    // The picture before the comment is shown, and while the author's picture loads or when it fails.
    static constexpr const char* kInitialHeadImage = "15-9 半屏-评论头像";
    static constexpr const char* kLoadingHeadImage = "5-1 菜单头像区默认未登录";

    static std::shared_ptr<QVCommentHeaderView> create(const std::string& reuseIdentifier);
    explicit QVCommentHeaderView(std::string reuseIdentifier)
        : UITableViewHeaderFooterView(std::move(reuseIdentifier)) {}
    std::string className() const override { return "QVCommentHeaderView"; }

    std::shared_ptr<UIView> categoryView;
    std::shared_ptr<UILabel> categoryLabel;
    std::shared_ptr<UIImageView> userHeaderImageView;
    std::shared_ptr<UILabel> nameLabel;
    std::shared_ptr<UILabel> timeLabel;
    std::shared_ptr<UIButton> likeButton;
    std::shared_ptr<UIButton> replyButton;
    std::weak_ptr<QVCommentViewsDelegate> delegate;
    long section = 0;
    std::string vidString;
    std::string videoSource;
    std::shared_ptr<QVCommentLikeRequest> commentLikeRequest;
    // Seconds since 1970 now, which the time text counts back from.
    std::function<double()> clock;

    const QVCommentPtr& comments() const { return comment_; }
    void setComments(const QVCommentPtr& comment);
    // The group bar's text, or empty to hide the bar.
    void setCategory(const std::string& title);

    // The comment ids liked since the list was last loaded from its first page.
    static std::set<std::int64_t>& likedCommentIds();

  private:
    void setupUI();
    void like();
    QVCommentPtr comment_;
};
