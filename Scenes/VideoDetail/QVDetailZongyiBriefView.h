#pragma once
// The single-line issue row of a variety album beside the video (title, and a small mark in front while the
// issue plays), and a self-contained two-row list of such rows with a movable playing mark.

#include <memory>
#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"

class QVDetailZongyiBriefCell : public UITableViewCell {
  public:
    static constexpr const char* kPlayingIcon = "14-4 半屏播放页综艺选集半屏综艺当前播放";

    static std::shared_ptr<QVDetailZongyiBriefCell> create(UITableViewCellStyle style,
                                                           const std::string& reuseIdentifier);
    QVDetailZongyiBriefCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    std::string className() const override { return "QVDetailZongyiBriefCell"; }

    UILabelPtr titleLabel;
    // Kept for the host; the row does not show them.
    std::string order;
    long curIndex = 1;

    bool isPlaying() const { return isPlaying_; }
    // Red title moved right behind the shown mark while playing; grey title at 10 points otherwise.
    void setIsPlaying(bool playing);
    void setupUI();

  private:
    UIImageViewPtr playingImageView_;
    UIViewPtr seperatorView_;
    bool isPlaying_ = false;
};

class QVDetailZongyiBriefView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
  public:
    static constexpr const char* kCellIdentifier = "Cell";

    static std::shared_ptr<QVDetailZongyiBriefView> create(CGRect frame);
    explicit QVDetailZongyiBriefView(CGRect frame);
    std::string className() const override { return "QVDetailZongyiBriefView"; }

    UITableViewPtr tableView;
    long playingIndex = 0;

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
};
