#pragma once
// A table row: a content view sized with the cell, optional built-in labels and image by style, selection
// and highlight state with a selected background, the separator inset and the reuse identifier.
// The content view joins the cell's subviews as soon as the cell is owned by a shared pointer and used
// (subclass constructors may already add their own subviews to it).

#include <memory>
#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

enum class UITableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class UITableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class UITableViewCellAccessoryType {
    None,
    DisclosureIndicator,
    DetailDisclosureButton,
    Checkmark,
    DetailButton
};
enum class UITableViewCellEditingStyle { None, Delete, Insert };

class UITableViewCell : public UIView {
  public:
    explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                             std::string reuseIdentifier = {});
    std::string className() const override { return "UITableViewCell"; }

    UITableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    // Subviews of a row go into the content view, which always covers the cell less the accessory.
    const std::shared_ptr<UIView>& contentView();
    // Made on first use; the detail label exists for the styles other than Default only.
    const UILabelPtr& textLabel();
    UILabelPtr detailTextLabel();
    const UIImageViewPtr& imageView();

    UITableViewCellSelectionStyle selectionStyle = UITableViewCellSelectionStyle::Default;
    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    UIEdgeInsets separatorInset{0, 15, 0, 0};

    UIViewPtr backgroundView() const { return backgroundView_; }
    void setBackgroundView(UIViewPtr view);
    UIViewPtr selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(UIViewPtr view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);

    // Called by the table before a dequeued cell is handed out again: reset what the last row left.
    virtual void prepareForReuse();
    // Called by the builder that stands in for an interface file, once the outlets are connected.
    virtual void awakeFromNib() {}

    void layoutSubviews() override;
    void setFrame(const CGRect& frame) override;
    void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) override;
    std::shared_ptr<UIView> hitTest(const CGPoint& point) override;

    // Width the accessory takes at the trailing edge.
    double accessoryWidth() const;

  private:
    void resizeContentView();
    void attachContentView();
    bool showsSelection() const;
    void showSelectionBackground();

    UITableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    UILabelPtr textLabel_;
    UILabelPtr detailTextLabel_;
    UIImageViewPtr imageView_;
    UIViewPtr backgroundView_;
    UIViewPtr selectedBackgroundView_;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryType::None;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
};

using UITableViewCellPtr = std::shared_ptr<UITableViewCell>;
