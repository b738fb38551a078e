#pragma once
// The "剧集" bar of the half-screen episode lists: the label on the left and a wide button on the right that
// shows the episode count over an arrow, or, once `topOffset` is set, a close icon.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

class QVDetailsEpisodeHeaderView : public UITableViewHeaderFooterView {
  public:
    // Made in code only, laid out with the default look. A table registers it with this factory:
    // registerClassForHeaderFooterView(identifier, QVDetailsEpisodeHeaderView::create).
    static std::shared_ptr<QVDetailsEpisodeHeaderView> create(const std::string& reuseIdentifier);
    explicit QVDetailsEpisodeHeaderView(std::string reuseIdentifier);
    std::string className() const override { return "QVDetailsEpisodeHeaderView"; }

    UIViewPtr containerView;
    UILabelPtr episodeLabel;
    UIButtonPtr episodeButton;
    UIViewPtr separatorView;

    long topOffset() const { return topOffset_; }
    // Gives the button the close look; the new offset takes effect at the next commonInterfaceLayout.
    void setTopOffset(long offset);

    void setupUI();
    // Replaces the constraints of container, label and button.
    void commonInterfaceLayout();

  private:
    long topOffset_ = 10;
};

using QVDetailsEpisodeHeaderViewPtr = std::shared_ptr<QVDetailsEpisodeHeaderView>;
