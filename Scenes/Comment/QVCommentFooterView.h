#pragma once
// The foot of one comment's section: the comment's own text (plain text, never markup) or its voice bubble
// (only a comment that says it is a voice has one), a separator line under it, and, for a comment
// without floors, its send state (a sending mark, or a not-sent mark that sends it again).

#include <memory>
#include <string>

#include "Scenes/Comment/QVCommentContentRequest.h"
#include "Scenes/Comment/QVCommentViewDelegates.h"
#include "Scenes/Comment/QVSpeechSoundView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

class QVCommentFooterView : public UITableViewHeaderFooterView {
  public:
    enum class CommentState { SpeechSound, WrittenWords };
    static constexpr const char* kReuseIdentifier = "footerxx";

    static std::shared_ptr<QVCommentFooterView> create(const std::string& reuseIdentifier);
    explicit QVCommentFooterView(std::string reuseIdentifier)
        : UITableViewHeaderFooterView(std::move(reuseIdentifier)) {}
    std::string className() const override { return "QVCommentFooterView"; }

    std::shared_ptr<UILabel> commentLabel;
    std::shared_ptr<QVSpeechSoundView> soundView;
    std::shared_ptr<UIImageView> examineImageView;
    std::shared_ptr<UIView> separatorView;
    std::weak_ptr<QVCommentViewsDelegate> delegate;
    long section = 0;

    const QVCommentPtr& commentModel() const { return comment_; }
    void setCommentModel(const QVCommentPtr& comment);
    CommentState commentState() const;

    // The comment's text: 15 pt in dark grey, lines 4.2 pt apart.
    static NSTextAttributes textAttributes();
    // The footer's height for a comment: a voice bubble's, or the text's at `width` plus 25.
    static double heightForComment(const QVCommentContentRequest_Comments& comment, double width);

    // A tap on the not-sent mark: a failed comment shows the sending mark and is sent again.
    void commentSubmittedReport();

  private:
    void setupUI();
    void layoutSubviews() override;
    QVCommentPtr comment_;
};
