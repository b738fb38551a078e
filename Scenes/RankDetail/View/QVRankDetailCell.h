#pragma once
// The rows of a rank page. The top cell shows rank 1 with a full-width poster, the badge in its upper left
// corner and the play count in white on its lower right; the normal cell shows every further entry with a
// small poster beside the texts, 115 points high. Setting the entry fills poster, title, description and
// play count; the page sets the badge, which knows the row.

#include <memory>
#include <string>

#include "Scenes/RankDetail/QVRankDetailsRequest.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class QVRankDetailCell : public UITableViewCell {
  public:
    UIImageViewPtr posterImageView;
    UIImageViewPtr rankImageView;
    UIImageViewPtr watchImageView;
    UILabelPtr watchCountLabel;
    UILabelPtr titleLabel;
    UILabelPtr descriptionLabel;
    UIViewPtr seperatorView;

    const QVRankDetailsItemsModelPtr& detailsItemsModel() const { return model_; }
    // Fills the cell from the entry; none clears the labels.
    void setDetailsItemsModel(QVRankDetailsItemsModelPtr model);
    // The badge of a rank position, drawn at `fontSize`; its text is also the badge's accessibility label.
    void setRank(const std::string& rank, double fontSize);

  protected:
    QVRankDetailCell(UITableViewCellStyle style, std::string reuseIdentifier, bool posterForAnyAddress);
    UILabelPtr makeLabel(double fontSize, const char* colour, const char* text);

  private:
    QVRankDetailsItemsModelPtr model_;
    bool posterForAnyAddress_;
};

class QVRankDetailTopCell : public QVRankDetailCell {
  public:
    explicit QVRankDetailTopCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                 std::string reuseIdentifier = {});
    std::string className() const override { return "QVRankDetailTopCell"; }

  private:
    void setupUI();
};

class QVRankDetailNormalCell : public QVRankDetailCell {
  public:
    explicit QVRankDetailNormalCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                    std::string reuseIdentifier = {});
    std::string className() const override { return "QVRankDetailNormalCell"; }

  private:
    void setupUI();
};
