#include "App/View/QVArrowView.h"

#include "platform/uikit/UIImage.h"

QVArrowView::QVArrowView(CGRect frame, std::shared_ptr<QVArrowMenu> menu)
    : UIView(frame), menuController(std::move(menu)) {
    setBackgroundColor(UIColor::clearColor());
}

void QVArrowView::drawRect(const CGRect& rect) {
    (void)rect;
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || !menuController) {
        return;
    }
    long direction = menuController->arrowDirection;
    if (direction <= 0) {
        return;
    }
    double w = bounds().size.width;
    double h = bounds().size.height;
    CGPoint apex, first, second;
    switch (direction) {
        case 2:
            apex = {w / 2, h}, first = {0, 0}, second = {w, 0};
            break;
        case 3:
            apex = {0, h / 2}, first = {w, 0}, second = {w, h};
            break;
        case 4:
            apex = {w, h / 2}, first = {0, 0}, second = {0, h};
            break;
        default:
            apex = {w / 2, 0}, first = {0, h}, second = {w, h};
            break;
    }
    context->setFillColor(UIColor(0, 0, 0, 0.7));
    context->fillTriangle(apex, first, second);
}
