#pragma once
// A reusable section header or footer of a table: a content view sized with it and an optional text label.
// As with cells, the content view joins the subviews once the view is owned by a shared pointer and used.

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class UITableViewHeaderFooterView : public UIView {
  public:
    explicit UITableViewHeaderFooterView(std::string reuseIdentifier = {});
    std::string className() const override { return "UITableViewHeaderFooterView"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<UIView>& contentView();
    // Made on first use, inside the content view.
    const UILabelPtr& textLabel();
    UIViewPtr backgroundView() const { return backgroundView_; }
    void setBackgroundView(UIViewPtr view);

    // Called by the table before a dequeued view is handed out again.
    virtual void prepareForReuse() {}

    void layoutSubviews() override;
    void setFrame(const CGRect& frame) override;
    void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) override;
    std::shared_ptr<UIView> hitTest(const CGPoint& point) override;

  private:
    void attachContentView();

    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    UILabelPtr textLabel_;
    UIViewPtr backgroundView_;
};

using UITableViewHeaderFooterViewPtr = std::shared_ptr<UITableViewHeaderFooterView>;
