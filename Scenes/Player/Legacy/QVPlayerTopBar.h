#pragma once
// The component player's top bar: background picture, back button, title and more button; it wires no
// actions, its owner does.

#include "Scenes/Player/Legacy/QVBaseComponent.h"
#include "Scenes/Player/Views/QVPlayerTitleBarLayout.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class QVPlayerTopBar : public QVBaseComponent {
  public:
    static std::shared_ptr<QVPlayerTopBar> create(CGRect frame = CGRectZero);
    std::string className() const override { return "QVPlayerTopBar"; }

    std::shared_ptr<UIImageView> bgImageView = std::make_shared<UIImageView>();
    std::shared_ptr<UIButton> backButton = UIButton::buttonWithType(UIButtonType::Custom);
    std::shared_ptr<UILabel> titleLabel = std::make_shared<UILabel>();
    std::shared_ptr<UIButton> moreButton = UIButton::buttonWithType(UIButtonType::Custom);

    void setup();
    void makeForCommonSize();
    void remakeForFullSize() override;
    void remakeForHalfSize() override;

  protected:
    using QVBaseComponent::QVBaseComponent;

  private:
    QVPlayerTitleBarParts titleBarParts();
};
