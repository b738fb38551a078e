#pragma once
// The rows and section header of the live channel list: a channel with its current and next programme,
// a dated programme with its state, a match row that is registered but never shown, and the folding
// section header. Display only; the list fills them. The programme row's begin-time top offset is kept as
// a number beside the label it places.

#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

class QVLiveChannelCell : public UITableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "ChannelCell";
    explicit QVLiveChannelCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                               const std::string& reuseIdentifier = kReuseIdentifier);
    std::string className() const override { return "QVLiveChannelCell"; }

    UIImageViewPtr programImageView;
    UILabelPtr channelLabel;
    UILabelPtr programLabel;
    UILabelPtr nextProgramLabel;
    UIImageViewPtr cursorView;

    void reset();
};

class QVLiveSportsCell : public UITableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "SportsCell";
    explicit QVLiveSportsCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                              const std::string& reuseIdentifier = kReuseIdentifier);
    std::string className() const override { return "QVLiveSportsCell"; }

    UILabelPtr dateLabel;
    UILabelPtr beginTimeLabel;
    UILabelPtr subtitleLabel;
    UILabelPtr titleLabel;
    UILabelPtr statusLabel;
    UIImageViewPtr statusImageView;
    // Distance of the begin time's top from the top of the cell.
    double beginTimeTop = 28;

    void reset();
    // Re-places the begin time `top` points below the top of the cell.
    void setBeginTimeTop(double top);
};

class QVLiveSportsVSCell : public UITableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "SportsVSCell";
    using UITableViewCell::UITableViewCell;
    std::string className() const override { return "QVLiveSportsVSCell"; }
};

class QVLiveSectionHeaderView : public UITableViewHeaderFooterView {
  public:
    static constexpr const char* kReuseIdentifier = "HeaderView";
    explicit QVLiveSectionHeaderView(std::string reuseIdentifier = kReuseIdentifier);
    std::string className() const override { return "QVLiveSectionHeaderView"; }

    UILabelPtr titleLabel;
    std::shared_ptr<UIButton> foldButton;

    // Selected (the folded look) while the section is folded.
    void setFold(bool folded);
};
