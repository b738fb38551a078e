#include "App/View/CALayer+QV.h"

void setBorderUIColor(CALayer& layer, const UIColorPtr& colour) {
    layer.borderColor = colour ? std::make_shared<UIColor>(*colour) : nullptr;
}

UIColorPtr borderUIColor(const CALayer& layer) {
    return layer.borderColor ? std::make_shared<UIColor>(*layer.borderColor) : nullptr;
}

UIColorPtr abc(const CALayer& layer) {
    (void)layer;
    return UIColor::colorWithRed(1, 0, 0, 1);
}
