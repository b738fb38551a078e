#pragma once
// A row of the topic page: one album of the topic with its poster on the left and its title, description
// (two lines at most) and play count on the right; 115 points high.

#include <memory>
#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

struct QVSubjectDetailsItemsModel;

class QVSubjectCell : public UITableViewCell {
  public:
    struct FromArchive {};
    explicit QVSubjectCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                           std::string reuseIdentifier = {});
    // The cell only: no views are built.
    explicit QVSubjectCell(FromArchive);
    std::string className() const override { return "QVSubjectCell"; }

    UIImageViewPtr posterImageView;
    UILabelPtr titleLabel;
    UILabelPtr descriptionLabel;
    UILabelPtr watchCountLabel;
    UIImageViewPtr watchImageView;
    UIViewPtr seperatorView;

    const std::shared_ptr<QVSubjectDetailsItemsModel>& subjectDetailsModel() const { return model_; }
    // Shows the album: texts at once, the poster through the image loader.
    void setSubjectDetailsModel(std::shared_ptr<QVSubjectDetailsItemsModel> model);

  private:
    void setupViews();
    std::shared_ptr<QVSubjectDetailsItemsModel> model_;
};
