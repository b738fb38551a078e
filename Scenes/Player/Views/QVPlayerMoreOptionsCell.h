#pragma once
// A row of a dark option list of the player: an icon at the left, the white option name next to it and
// a thin dark separator along the bottom. The caller fills icon and name.

#include <memory>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class QVPlayerMoreOptionsCell : public UITableViewCell {
  public:
    static std::shared_ptr<QVPlayerMoreOptionsCell> create(const std::string& reuseIdentifier);
    explicit QVPlayerMoreOptionsCell(const std::string& reuseIdentifier)
        : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {}
    std::string className() const override { return "QVPlayerMoreOptionsCell"; }

    UIImageViewPtr iconImageView;
    UILabelPtr nameLabel;
    UIViewPtr seperatorView;
    void setup();
};
