#pragma once
// A blur of a given style for a visual-effect view; headless, only the style is kept.

#include <memory>

enum class UIBlurEffectStyle { ExtraLight = 0, Light = 1, Dark = 2 };

class UIBlurEffect {
  public:
    static std::shared_ptr<UIBlurEffect> effectWithStyle(UIBlurEffectStyle style);
    explicit UIBlurEffect(UIBlurEffectStyle style) : style_(style) {}
    UIBlurEffectStyle style() const { return style_; }

  private:
    UIBlurEffectStyle style_;
};
