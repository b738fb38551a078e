#pragma once
// One floor row of a comment's section: the floor's author, its number ("3楼"), a reply control, and its
// text (shown as plain text, never as markup) or its voice bubble. The folded expander row shows
// "展开隐藏楼层" only. Row 0 also carries the send state of the section's own comment: a sending mark, or
// a not-sent mark that sends it again when tapped.

#include <memory>
#include <optional>
#include <string>

#include "Scenes/Comment/QVCommentContentRequest.h"
#include "Scenes/Comment/QVCommentViewDelegates.h"
#include "Scenes/Comment/QVSpeechSoundView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class QVCommentContentCell : public UITableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "cellC";
    static constexpr const char* kNotSentIcon = "13-10 半屏语音提示评论未发送";

    static std::shared_ptr<QVCommentContentCell> create(const std::string& reuseIdentifier);
    QVCommentContentCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    std::string className() const override { return "QVCommentContentCell"; }

    std::shared_ptr<UILabel> commentLabel;
    std::shared_ptr<UIButton> userNameButton;
    std::shared_ptr<UILabel> floorLabel;
    std::shared_ptr<UIButton> praiseButton;
    std::shared_ptr<UIButton> openButton;
    std::shared_ptr<UIButton> examineButton;
    std::shared_ptr<QVSpeechSoundView> soundView;
    std::optional<NSIndexPath> indexPath;
    QVCommentPtr floorsComment;
    QVCommentPtr contentComment;
    std::weak_ptr<QVCommentViewsDelegate> delegate;

    // Fills the row: `floor` is the floor it shows (none for the folded expander row).
    void configure(const NSIndexPath& indexPath, const QVCommentPtr& comment, std::optional<long> floor,
                   long floorCount);

  private:
    void setupUI();
};
