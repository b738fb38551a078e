#pragma once
// The head of one comment's section: the group heading on the first comment of a group, the author's round
// picture and name, how long ago the comment was made, the like count and the reply control. A like shows
// at once, is sent without waiting for the answer, and reaches every header showing the same comment; the
// ids liked since the list's first page came in are remembered, so a comment is liked once.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Scenes/Comment/QVCategoryView.h"
#include "Scenes/Comment/QVCommentContentRequest.h"
#include "Scenes/Comment/QVCommentViewDelegates.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

class QVCommentLikeRequest;

class QVCommentHeaderView : public UITableViewHeaderFooterView {
  public:
    enum class HeaderCommentState { Normal, First };

    static constexpr const char* kReuseIdentifier = "headerView";
    static constexpr const char* kLikeNotification = "Comment points praise";
    static constexpr const char* kLikedToast = "已点赞";
    // The picture before the comment is shown, and while the author's picture loads or when it fails.
    static constexpr const char* kInitialHeadImage = "15-9 半屏-评论头像";
    static constexpr const char* kLoadingHeadImage = "5-1 菜单头像区默认未登录";
    // A comment with this many floors takes no further reply.
    static constexpr std::size_t kMostFloors = 20;

    static std::shared_ptr<QVCommentHeaderView> create(const std::string& reuseIdentifier);
    explicit QVCommentHeaderView(std::string reuseIdentifier)
        : UITableViewHeaderFooterView(std::move(reuseIdentifier)) {}
    ~QVCommentHeaderView() override;
    std::string className() const override { return "QVCommentHeaderView"; }

    std::shared_ptr<UIView> containerView;
    std::shared_ptr<UIImageView> userHeaderImageView;
    std::shared_ptr<UILabel> userNameLabel;
    std::shared_ptr<UILabel> commentTimeLabel;
    // The like button; its title is the like count.
    std::shared_ptr<UIButton> replyButton;
    // The reply button.
    std::shared_ptr<UIButton> praiseButton;
    std::shared_ptr<UIView> verticalLineView;
    // Floors of the comment; none when it has no floor list.
    std::optional<std::size_t> layersCount;
    long section = 0;
    std::string vidString;
    std::string videoSource;
    std::shared_ptr<QVCommentLikeRequest> commentLikeRequest;
    std::weak_ptr<QVCommentViewsDelegate> delegate;
    // The comment shown; an empty one until the host sets one.
    QVCommentPtr comments;
    std::shared_ptr<QVCategoryView> categoryView;
    HeaderCommentState headerCommentType = HeaderCommentState::Normal;
    // Seconds since 1970 now, which the time text counts back from.
    std::function<double()> clock;

    // Fills the header from `comments`.
    void reloadHeader();
    // The group heading's text, or empty to fold the heading away.
    void setCategory(const std::string& title);
    // The white box's height: 45 pt, plus a 10 pt gap unless the comment's floor list is empty.
    double containerHeight() const;

    void layoutSubviews() override;

    // The comment ids liked since the list was last loaded from its first page.
    static std::set<std::int64_t>& likedCommentIds();

  private:
    void setupUI();
    void userLikeAction();
    void commentPointsPraise(const std::shared_ptr<std::int64_t>& likedId);
    // One more like than the button shows, on the button and in the comment.
    void countOneMoreLike();
    double categoryHeight_ = 0;
};
