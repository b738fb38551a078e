#pragma once
// One line of an album's synopsis on the half-size play page ("导演：…", "简介：…"): the part up to and
// including the first full-width colon is drawn darker than the rest; long lines wrap with 3 points between
// lines.

#include <memory>
#include <string>

#include "platform/uikit/UITableViewCell.h"

class QVDetailsSynopsisCell : public UITableViewCell {
  public:
    // Made in code only.
    static std::shared_ptr<QVDetailsSynopsisCell> create(UITableViewCellStyle style,
                                                         const std::string& reuseIdentifier);
    QVDetailsSynopsisCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    std::string className() const override { return "QVDetailsSynopsisCell"; }

    UILabelPtr contentLabel;

    const std::string& showContent() const { return showContent_; }
    // Stores the line and restyles the label.
    void setShowContent(const std::string& line);

  private:
    void setupUI();
    std::string showContent_;
};
