/*
 * Creates shared blur effects that carry nothing but their style.
 */
#include "platform/uikit/UIBlurEffect.h"

std::shared_ptr<UIBlurEffect> UIBlurEffect::effectWithStyle(UIBlurEffectStyle style) {
    return std::make_shared<UIBlurEffect>(style);
}
