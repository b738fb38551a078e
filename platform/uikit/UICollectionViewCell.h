#pragma once
// A collection view item: a content view covering the cell, optional background and selected background,
// and the selected and highlighted states. As with table cells, the content view joins the cell's
// subviews once the cell is owned by a shared pointer and used.

#include "platform/uikit/UICollectionReusableView.h"

class UICollectionViewCell : public UICollectionReusableView {
  public:
    explicit UICollectionViewCell(CGRect frame = CGRectZero);
    std::string className() const override { return "UICollectionViewCell"; }

    const std::shared_ptr<UIView>& contentView();
    UIViewPtr backgroundView() const { return backgroundView_; }
    void setBackgroundView(UIViewPtr view);
    UIViewPtr selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(UIViewPtr view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    void prepareForReuse() override;
    void layoutSubviews() override;
    void setFrame(const CGRect& frame) override;
    void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) override;
    std::shared_ptr<UIView> hitTest(const CGPoint& point) override;

  private:
    void attachSubviews();
    void showSelectionBackground();

    std::shared_ptr<UIView> contentView_;
    UIViewPtr backgroundView_;
    UIViewPtr selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

using UICollectionViewCellPtr = std::shared_ptr<UICollectionViewCell>;
