#pragma once
// The head of the synopsis section under the half-screen player: a white card with the album's title
// (two lines at most), the publisher, the play count and a full-width band that opens or closes the
// synopsis. It reads no data: the player screen writes the texts and the button state.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

struct QVDetailsItemsModel;

class QVVideoSynopsisHeaderView : public UITableViewHeaderFooterView {
  public:
    static constexpr const char* kReuseIdentifier = "videoSynopsisView";

    static std::shared_ptr<QVVideoSynopsisHeaderView> initWithReuseIdentifier(const std::string& identifier);
    explicit QVVideoSynopsisHeaderView(const std::string& identifier)
        : UITableViewHeaderFooterView(identifier) {}
    std::string className() const override { return "QVVideoSynopsisHeaderView"; }

    UILabelPtr videoNameLabel;
    UILabelPtr publisherLabel;
    UIButtonPtr openButton;
    UILabelPtr watchLabel;
    UIViewPtr containerView;
    // The album shown; set by the player screen.
    std::shared_ptr<QVDetailsItemsModel> detailsItem;

    void setupUI();
    // Installs the constraints of the card and its four subviews afresh.
    void commonInterfaceLayout();
};
