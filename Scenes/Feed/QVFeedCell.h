#pragma once
// The swipeable feed card: picture with a tag in its corner, title, subtitle, a count with its icon, a
// "more" button and a grey bar, all in the swipe cell's top container, so the whole card slides aside to
// uncover the row's buttons; the more button opens and closes them. The variants fix the geometry:
// QVBigFeedCell (full-width picture with the count on it, texts below) and QVSmallFeedCell (small picture
// left, texts right). Make them with QVSwipeCell::create<Variant>(...).

#include <string>

#include "App/View/QVSwipeCell.h"
#include "Scenes/Feed/FeedCardViews.h"

class QVFeedCell : public QVSwipeCell, public FeedCardViews {
  public:
    struct FromArchive {};

    explicit QVFeedCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                        std::string reuseIdentifier = {});
    explicit QVFeedCell(FromArchive, std::string reuseIdentifier = {});
    std::string className() const override { return "QVFeedCell"; }

    // Styles the card views and adds them to the top container, after the swipe cell's own setup.
    void setup() override;

    // The more button's action: shows the row's buttons when they are hidden, hides them when shown.
    void moreAction();

  protected:
    // Makes the more button send moreAction when a touch ends inside it.
    void connectMoreButton();
};

class QVBigFeedCell : public QVFeedCell {
  public:
    using QVFeedCell::QVFeedCell;
    std::string className() const override { return "QVBigFeedCell"; }
    void setup() override;
};

class QVSmallFeedCell : public QVFeedCell {
  public:
    using QVFeedCell::QVFeedCell;
    std::string className() const override { return "QVSmallFeedCell"; }
    void setup() override;
};
