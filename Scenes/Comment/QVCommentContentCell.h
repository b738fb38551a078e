#pragma once
// One floor row of a comment's section: the floor's author, its number ("3楼"), a reply control, and its
// text (shown as plain text, never as markup) or its voice bubble. The folded expander row shows
// "展开隐藏楼层" only. Row 0 also carries the send state of the section's own comment: a sending mark, or
// a not-sent mark that sends it again when tapped.

#include <memory>
#include <optional>
#include <string>

#include "Scenes/Comment/QVCommentContentRequest.h"
#include "Scenes/Comment/QVCommentFloorView.h"
#include "Scenes/Comment/QVCommentViewDelegates.h"
#include "Scenes/Comment/QVSpeechSoundView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class QVCommentContentCell : public UITableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "cellC";
    // The floor text: 12 pt in dark grey, lines 4.2 pt apart.
    static NSTextAttributes textAttributes();

    static std::shared_ptr<QVCommentContentCell> create(const std::string& reuseIdentifier);
    QVCommentContentCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    std::string className() const override { return "QVCommentContentCell"; }

    std::shared_ptr<QVCommentFloorView> floorView;
    std::shared_ptr<UILabel> commentLabel;
    std::shared_ptr<UIButton> userNameButton;
    std::shared_ptr<UILabel> floorLabel;
    std::shared_ptr<UIButton> praiseButton;
    std::shared_ptr<UIButton> openButton;
    std::shared_ptr<UIImageView> examineImageView;
    std::shared_ptr<QVSpeechSoundView> soundView;
    std::optional<NSIndexPath> indexPath;
    QVCommentPtr floorsComment;
    QVCommentPtr contentComment;
    std::weak_ptr<QVCommentViewsDelegate> delegate;

    // Fills the row: `floor` is the floor it shows (none for the folded expander row).
    void configure(const NSIndexPath& indexPath, const QVCommentPtr& comment, std::optional<long> floor,
                   long floorCount);

    // A tap on the not-sent mark: a failed comment shows the sending mark and is sent again.
    void commentSubmittedReport();

  private:
    void setupUI();
};
