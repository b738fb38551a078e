#pragma once
// The reserved-programmes rows and group header: a programme row whose content moves 33 points right
// in the edit mode to make room for a selection box, a match row that is registered but never shown, and
// the group title header. The leading offsets are kept as numbers beside the views they place.

#include <memory>
#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

// A cell with an edit layout.
class QVEditableCell {
  public:
    virtual ~QVEditableCell() = default;
    virtual void setEditStatus(bool editing, bool animated) = 0;
};

// A cell with a selection box.
class QVSelectableCell {
  public:
    virtual ~QVSelectableCell() = default;
    virtual void setSelect(bool selected) = 0;
};

class QVLiveOrderCell : public UITableViewCell, public QVEditableCell, public QVSelectableCell {
  public:
    static constexpr const char* kReuseIdentifier = "OrderCell";
    static constexpr double kEditShift = 33;

    explicit QVLiveOrderCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                             const std::string& reuseIdentifier = kReuseIdentifier);
    std::string className() const override { return "QVLiveOrderCell"; }

    UILabelPtr dateLabel;
    UILabelPtr timeLabel;
    UILabelPtr descriptionLabel;
    UILabelPtr titleLabel;
    UIImageViewPtr statusImageView;
    UILabelPtr statusLabel;
    UIViewPtr lineView;
    UIImageViewPtr selectImageView;
    double dateLeading = 11;
    double timeLeading = 14;

    void setSelect(bool selected) override;
    void setEditStatus(bool editing, bool animated) override;
};

class QVLiveOrderVSCell : public UITableViewCell, public QVEditableCell, public QVSelectableCell {
  public:
    static constexpr const char* kReuseIdentifier = "OrderVSCell";
    explicit QVLiveOrderVSCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                               const std::string& reuseIdentifier = kReuseIdentifier);
    std::string className() const override { return "QVLiveOrderVSCell"; }

    UIViewPtr lineView;
    UIImageViewPtr selectImageView;

    void setSelect(bool selected) override;
    void setEditStatus(bool editing, bool animated) override;
};

class QVLiveOrderHeaderView : public UITableViewHeaderFooterView {
  public:
    static constexpr const char* kReuseIdentifier = "HeaderView";
    explicit QVLiveOrderHeaderView(std::string reuseIdentifier = kReuseIdentifier);
    std::string className() const override { return "QVLiveOrderHeaderView"; }

    UILabelPtr titleLabel;
};
