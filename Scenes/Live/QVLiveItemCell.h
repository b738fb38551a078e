#pragma once
// The live hall's row of a programme or channel: poster, day and time, channel logo and name (or the match
// line), title, state badge, tag and recommendation mark. Display only; the hall fills it with fill().
// The widths that the filling changes are kept as numbers beside the views they size, and the layout places
// those views from them across the row's width.

#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVLiveItem.h"
#include "Scenes/Live/QVLiveDisplay.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class QVLiveItemCell : public UITableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "Cell";
    static constexpr const char* kLiveHallSuggestImage = "15-18直播通用模块直播_推荐";

    explicit QVLiveItemCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                            const std::string& reuseIdentifier = kReuseIdentifier);
    std::string className() const override { return "QVLiveItemCell"; }

    UIImageViewPtr posterImageView;
    UILabelPtr dateLabel;
    UILabelPtr timeLabel;
    UIImageViewPtr channelIconView;
    UILabelPtr descriptionLabel;
    UILabelPtr titleLabel;
    UIImageViewPtr statusIconView;
    UILabelPtr statusLabel;
    UIImageViewPtr labelBackgroundImageView;
    double channelNameLeading = 5;
    double channelIconWidth = 15;
    UILabelPtr tagLabel;
    UIImageViewPtr suggestImageView;
    double tagLabelBackgroundWidth = 0;
    double tagLabelWidth = 0;

    void reset();
    void fill(const QVLiveItem& item, const std::vector<DateAlias>& dateAlias,
              const std::vector<UIImagePtr>& statusImages);
    void layoutSubviews() override;
};

class QVLiveItemVSCell : public UITableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "VSCell";
    static constexpr double kHomeNameMaxWidth = 75;

    explicit QVLiveItemVSCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                              const std::string& reuseIdentifier = kReuseIdentifier);
    std::string className() const override { return "QVLiveItemVSCell"; }

    UIImageViewPtr homeImageView;
    double tagLabelBackgroundWidth = 0;
    double tagLabelWidth = 0;
    UIImageViewPtr backgroundImageView;
    UILabelPtr homeNameLabel;
    double homeLabelWidth = 0;
    UIImageViewPtr guestImageView;
    UILabelPtr guestNameLabel;
    UILabelPtr dateLabel;
    UILabelPtr timeLabel;
    UILabelPtr descriptionLabel;
    UILabelPtr homeNameLabel1;
    UILabelPtr guestNameLabel1;
    UIImageViewPtr statusImageView;
    UILabelPtr statusLabel;
    UILabelPtr tagLabel;
    UIImageViewPtr labelBackgroundImageView;

    void reset();
    void fill(const QVLiveItem& item, const std::vector<DateAlias>& dateAlias,
              const std::vector<UIImagePtr>& statusImages);
    void layoutSubviews() override;
};

// The day shown for a start text: the alias of the first day word whose date it begins with, else the
// "MM月dd日" text; and the "HH:mm" text.
QVLiveDateTimeText liveHallDayAndTime(const std::string& beginTime, const std::vector<DateAlias>& dateAlias);
