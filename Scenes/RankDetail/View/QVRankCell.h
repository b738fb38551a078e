#pragma once
// A row of the rank list: the list's poster, its name and the titles of its top three videos; 115 points
// high.

#include <memory>
#include <string>

#include "Scenes/RankDetail/QVRankRequest.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class QVRankCell : public UITableViewCell {
  public:
    explicit QVRankCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                        std::string reuseIdentifier = {});
    std::string className() const override { return "QVRankCell"; }

    UIImageViewPtr posterImageView;
    UILabelPtr titleLabel;
    UILabelPtr firstVideoLabel;
    UILabelPtr secondVideoLabel;
    UILabelPtr thirdVideoLabel;
    UIViewPtr seperatorView;
    const double distanceToImg = 14;
    QVRankRankModelPtr rankModel = std::make_shared<QVRankRankModel>();

    // Shows `rankModel`. The three title labels change only for a list of at least three titles; with
    // fewer they are emptied, so a reused row never shows another list's titles.
    void updateViews();

  private:
    void setupViews();
};
