#pragma once
// A button: title, title colour, image and background image per control state (a state without its own
// falls back to the normal state's), edge insets for content, title and image, content alignment, and a
// title label and image view laid out side by side, image first.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

enum class UIButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class UIButton : public UIControl {
  public:
    explicit UIButton(CGRect frame = CGRectZero);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
    std::string className() const override { return "UIButton"; }
    std::string debugText() const override { return currentTitle(); }

    UIButtonType buttonType() const { return type_; }

    void setTitle(const std::string& title, unsigned state);
    std::string titleForState(unsigned state) const;
    void setAttributedTitle(const std::optional<NSAttributedString>& title, unsigned state);
    std::optional<NSAttributedString> attributedTitleForState(unsigned state) const;
    void setTitleColor(UIColorPtr color, unsigned state);
    UIColorPtr titleColorForState(unsigned state) const;
    void setImage(UIImagePtr image, unsigned state);
    UIImagePtr imageForState(unsigned state) const;
    void setBackgroundImage(UIImagePtr image, unsigned state);
    UIImagePtr backgroundImageForState(unsigned state) const;

    // What the button shows in its present state.
    std::string currentTitle() const { return titleForState(state()); }
    UIColorPtr currentTitleColor() const { return titleColorForState(state()); }
    UIImagePtr currentImage() const { return imageForState(state()); }
    UIImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The title's font and text are set through the button; the label shows them.
    const UILabelPtr& titleLabel();
    const UIImageViewPtr& imageView();

    UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(const UIEdgeInsets& insets);

    bool adjustsImageWhenHighlighted = true;
    bool adjustsImageWhenDisabled = true;
    bool showsTouchWhenHighlighted = false;

    // Layout hooks, overridable as on the phone.
    virtual CGRect contentRectForBounds(const CGRect& bounds) const;
    virtual CGRect titleRectForContentRect(const CGRect& contentRect) const;
    virtual CGRect imageRectForContentRect(const CGRect& contentRect) const;
    virtual CGRect backgroundRectForBounds(const CGRect& bounds) const { return bounds; }

    void layoutSubviews() override;
    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(const CGSize& size) const override;
    std::shared_ptr<UIView> hitTest(const CGPoint& point) override;

  protected:
    void stateDidChange() override;

  private:
    // Puts title and image into the label and image view, adding them once the button can own subviews;
    // refresh also asks for layout.
    void refresh();
    void syncContent();
    CGSize titleSize(double width) const;
    CGSize imageSize() const;
    // Where title and image go together, before their own insets.
    void place(const CGRect& content, CGRect* imageRect, CGRect* titleRect) const;

    UIButtonType type_ = UIButtonType::Custom;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, NSAttributedString> attributedTitles_;
    std::map<unsigned, UIColorPtr> titleColors_;
    std::map<unsigned, UIImagePtr> images_;
    std::map<unsigned, UIImagePtr> backgroundImages_;
    UIEdgeInsets contentEdgeInsets_;
    UIEdgeInsets titleEdgeInsets_;
    UIEdgeInsets imageEdgeInsets_;
    std::optional<NSAttributedString> shownAttributedTitle_;
    UILabelPtr titleLabel_;
    UIImageViewPtr imageView_;
};

using UIButtonPtr = std::shared_ptr<UIButton>;
