#pragma once
// A card of a video or topic list: picture with a tag in its corner, title, subtitle, a count with its
// icon, a hidden "more" button and a grey bar. The variants fix the geometry: QVBigFeedCell1 (full-width
// picture, texts below left-aligned), QVNewBigFeedCell (full-width picture, texts centred),
// QVNewSmallFeedCell (small picture centred on top) and QVSmallFeedCell1 (small picture left, texts right).

#include <string>

#include "Scenes/Feed/FeedCardViews.h"
#include "platform/uikit/UITableViewCell.h"

class QVFeedCell1 : public UITableViewCell, public FeedCardViews {
  public:
    struct FromArchive {};

    // Builds, styles and places the views.
    explicit QVFeedCell1(UITableViewCellStyle style = UITableViewCellStyle::Default,
                         std::string reuseIdentifier = {});
    // The views only: no styles, nothing in the content view, no constraints.
    QVFeedCell1(FromArchive, std::string reuseIdentifier = {});
    std::string className() const override { return "QVFeedCell1"; }

  protected:
    struct Deferred {};
    // For the variants: the views only, so that the most derived class runs its own setup.
    QVFeedCell1(Deferred, UITableViewCellStyle style, std::string reuseIdentifier);
    void setup();
    // The centred variants: texts centred under the picture, the count centred under them, no grey bar.
    struct CentredGaps {
        double titleTop, subTitleTop, countTop, countBottom, countIconRight, countLabelLeft;
    };
    void placeCentredTexts(const CentredGaps& gaps);
    void styleCentred();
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
