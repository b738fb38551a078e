#pragma once
// The base of the views a collection view places and reuses: cells and supplementary views (section
// headers and footers). The collection view sets the reuse identifier when it makes the view.

#include <string>

#include "platform/uikit/UICollectionViewLayoutAttributes.h"
#include "platform/uikit/UIView.h"

class UICollectionReusableView : public UIView {
  public:
    explicit UICollectionReusableView(CGRect frame = CGRectZero) : UIView(frame) {}
    std::string className() const override { return "UICollectionReusableView"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called before a dequeued view is handed out again.
    virtual void prepareForReuse() {}
    // Called with the attributes the layout gave the view, after its frame was set from them.
    virtual void applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes) {
        (void)attributes;
    }
    // Called by the builder that stands in for an interface file, once the outlets are connected.
    virtual void awakeFromNib() {}

  private:
    friend class UICollectionView;
    std::string reuseIdentifier_;
};

using UICollectionReusableViewPtr = std::shared_ptr<UICollectionReusableView>;
