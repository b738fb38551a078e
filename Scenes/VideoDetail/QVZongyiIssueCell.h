#pragma once
// What the issue rows of the variety lists share: a picture, a two-line title and a bottom line, the issue
// they show, and a playing look that follows `isPlaying`. Each list's row gives its own colours and mark.

#include <memory>
#include <string>

#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class QVZongyiIssueCell : public UITableViewCell {
  public:
    UIImageViewPtr posterImageView;
    UILabelPtr titleLabel;
    UIViewPtr seperatorView;
    QVDetailsItemsVideosModelPtr videoModel;

    bool isPlaying() const { return isPlaying_; }
    // Also refreshes the row.
    void setIsPlaying(bool playing);
    // Shows `videoModel` in the playing or the normal look.
    virtual void updateContent() = 0;

  protected:
    explicit QVZongyiIssueCell(const std::string& reuseIdentifier);
    // Places the parts in the content view: the picture 112 × 63 points, 10 from the left and top and its
    // bottom 11 above the bottom; the title 15 right of it, 10 below the top, `titleInset` inside the right
    // edge and `titleHeight` high; a line of `lineColour` 1 point high along the bottom.
    void layoutParts(const UIColorPtr& titleColour, double titleInset, double titleHeight,
                     const UIColorPtr& lineColour);
    // Playing: a space, the picture `icon` inline, a space and the title, in `playingColour`. Otherwise the
    // plain title in `normalColour`; a row without an issue keeps its text unless `clearWithoutIssue`. The
    // picture loads in both looks.
    void showIssue(const char* icon, const UIColorPtr& playingColour, const UIColorPtr& normalColour,
                   bool clearWithoutIssue);

  private:
    bool isPlaying_ = false;
};
