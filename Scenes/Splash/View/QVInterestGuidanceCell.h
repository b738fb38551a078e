/*
 * Declares the row that the start picture view fills: the tiles carry what is drawn, and the two
 * models record which interests they stand for.
 */
#pragma once
// One row of the survey's list: two interest tiles side by side, each 16:9, with 10-point margins and gap.

#include <memory>
#include <optional>
#include <string>

#include "Scenes/Splash/QVInterestsurveyRequest.h"
#include "Scenes/Splash/View/QVInterestView.h"
#include "platform/uikit/UITableViewCell.h"

class QVInterestGuidanceCell : public UITableViewCell {
  public:
    QVInterestGuidanceCell(UITableViewCellStyle style, const std::optional<std::string>& reuseIdentifier);
    std::string className() const override { return "QVInterestGuidanceCell"; }

    void setupUI();

    const QVInterestViewPtr& leftView() const { return leftView_; }
    // Swaps the pointer alone: the subviews and constraints made by setupUI() stay with the
    // earlier tile. The same goes for setRightView().
    void setLeftView(QVInterestViewPtr view) { leftView_ = std::move(view); }
    const QVInterestViewPtr& rightView() const { return rightView_; }
    void setRightView(QVInterestViewPtr view) { rightView_ = std::move(view); }
    QVInterestsurveyItemModelPtr leftModel;
    QVInterestsurveyItemModelPtr rightModel;

  private:
    QVInterestViewPtr leftView_;
    QVInterestViewPtr rightView_;
};
