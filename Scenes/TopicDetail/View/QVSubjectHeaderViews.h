#pragma once
// The packaged pieces of a topic header: the header picture with its gradients and title, a cell showing a
// topic description on a dark band, and a transparent top menu of back, favourite and share buttons that
// reports taps through closures and lets touches between its buttons through. The topic page draws the
// same header into its own views; these stand ready for screens that want it whole.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class QVSubjectHeaderView : public UIView {
  public:
    // The form loaded from an archive: no subviews. Code makes headers with create.
    explicit QVSubjectHeaderView(CGRect frame = CGRectZero) : UIView(frame) {}
    static std::shared_ptr<QVSubjectHeaderView> create(CGRect frame);
    std::string className() const override { return "QVSubjectHeaderView"; }

    UIImageViewPtr bgImageView;
    UIImageViewPtr topImageView;
    UIImageViewPtr bottomImageView;
    UILabelPtr titleLabel;
};

class QVSubjectHeaderDesCell : public UITableViewCell {
  public:
    // The form loaded from an archive: no label. Code makes cells with create.
    explicit QVSubjectHeaderDesCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                    std::string reuseIdentifier = {})
        : UITableViewCell(style, std::move(reuseIdentifier)) {}
    static std::shared_ptr<QVSubjectHeaderDesCell> create(UITableViewCellStyle style,
                                                          std::string reuseIdentifier);
    std::string className() const override { return "QVSubjectHeaderDesCell"; }

    UILabelPtr desLabel;
};

class QVSubjectMenuView : public UIView {
  public:
    // Either form has its buttons; they are placed once the menu is owned (create places them at once).
    explicit QVSubjectMenuView(CGRect frame = CGRectZero);
    static std::shared_ptr<QVSubjectMenuView> create(CGRect frame);
    std::string className() const override { return "QVSubjectMenuView"; }

    UIButtonPtr backButton;
    UIButtonPtr favorButton;
    UIButtonPtr shareButton;
    std::function<void()> backHandler;
    std::function<void(UIButton&)> favorHandler;
    std::function<void()> shareHandler;

    void backAction();
    void favorAction(UIButton& sender);
    void shareAction();
    // Only the buttons take touches; the rest of the menu's area belongs to the views behind it.
    bool pointInside(const CGPoint& point) const override;
};
