#pragma once
// One interest tile of the first-start survey: the picture, its caption strip, a check mark and a
// transparent button over the whole tile. The check mark follows the button's selected state, or
// `isSelected` when that was set last.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class QVInterestView : public UIView {
  public:
    static constexpr const char* kCheckImageName = "19-2 兴趣引导选择icon";

    // A built tile (the constructor alone leaves it bare).
    static std::shared_ptr<QVInterestView> create(CGRect frame = CGRectZero);
    explicit QVInterestView(CGRect frame = CGRectZero);
    ~QVInterestView() override;
    std::string className() const override { return "QVInterestView"; }

    void setupUI();

    UIImageViewPtr posterImageView;
    UILabelPtr titleLabel;
    UIImageViewPtr selectedImageView;
    UIButtonPtr selectedButton;

    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool selected);

  private:
    bool isSelected_ = false;
    KeyValueObserving::Token selectedToken_ = 0;
};
using QVInterestViewPtr = std::shared_ptr<QVInterestView>;
