#pragma once
// A card of a video or topic list: picture with a tag in its corner, title, subtitle, a count with its
// icon, a hidden "more" button and a grey bar. The variants fix the geometry: QVBigFeedCell1 (full-width
// picture, texts below left-aligned), QVNewBigFeedCell (full-width picture, texts centred),
// QVNewSmallFeedCell (small picture centred on top) and QVSmallFeedCell1 (small picture left, texts right).

#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class QVFeedCell1 : public UITableViewCell {
  public:
    struct FromArchive {};

    // Builds, styles and places the views.
    explicit QVFeedCell1(UITableViewCellStyle style = UITableViewCellStyle::Default,
                         std::string reuseIdentifier = {});
    // The views only: no styles, nothing in the content view, no constraints.
    QVFeedCell1(FromArchive, std::string reuseIdentifier = {});
    std::string className() const override { return "QVFeedCell1"; }

    UIImageViewPtr posterImageView;
    UILabelPtr categoryLabel;
    UIImageViewPtr categoryImageView;
    UIImageViewPtr watchedImageView;
    UILabelPtr watchedLabel;
    UILabelPtr titleLabel;
    UILabelPtr subTitleLabel;
    UIButtonPtr moreButton;
    UIViewPtr bottomView;

  protected:
    struct Deferred {};
    // For the variants: the views only, so that the most derived class runs its own setup.
    QVFeedCell1(Deferred, UITableViewCellStyle style, std::string reuseIdentifier);
    void setup();

  private:
    void makeViews();
};

class QVBigFeedCell1 : public QVFeedCell1 {
  public:
    explicit QVBigFeedCell1(UITableViewCellStyle style = UITableViewCellStyle::Default,
                            std::string reuseIdentifier = {});
    std::string className() const override { return "QVBigFeedCell1"; }

  private:
    void setup();
};

class QVNewBigFeedCell : public QVFeedCell1 {
  public:
    explicit QVNewBigFeedCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                              std::string reuseIdentifier = {});
    std::string className() const override { return "QVNewBigFeedCell"; }

  private:
    void setup();
};

class QVNewSmallFeedCell : public QVFeedCell1 {
  public:
    explicit QVNewSmallFeedCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                std::string reuseIdentifier = {});
    std::string className() const override { return "QVNewSmallFeedCell"; }

  private:
    void setup();
};

class QVSmallFeedCell1 : public QVFeedCell1 {
  public:
    explicit QVSmallFeedCell1(UITableViewCellStyle style = UITableViewCellStyle::Default,
                              std::string reuseIdentifier = {});
    std::string className() const override { return "QVSmallFeedCell1"; }

  private:
    void setup();
};
