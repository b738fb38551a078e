/*
 * Lays out a tick, a two-coloured text and an arrow in a row and paints the dark strip behind
 * them. The factory makes the three subviews, then the setup step fills, adds and pins them,
 * taking the label's width from one measurement of the text. The view's own background stays
 * clear, so the dark colour comes from the drawing method alone.
 */
#include "Scenes/Player/Views/QVFullScreenDownloadToast.h"

#include <cmath>

#include "App/View/UIImage+QV.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVFullScreenDownloadToast> QVFullScreenDownloadToast::create(CGRect frame) {
    auto toast = std::make_shared<QVFullScreenDownloadToast>(frame);
    toast->toastLabel = std::make_shared<UILabel>();
    toast->finishIconView = std::make_shared<UIImageView>();
    toast->arrowIconView = std::make_shared<UIImageView>();
    // Must run after make_shared: stepUI calls shared_from_this, which needs a shared_ptr that
    // already owns the toast.
    toast->stepUI();
    return toast;
}

void QVFullScreenDownloadToast::stepUI() {
    auto self = shared_from_this();
    setBackgroundColor(UIColor::clearColor());
    finishIconView->setImage(imageWithName("finishIcon"));
    addSubview(finishIconView);

    auto font = UIFont::systemFontOfSize(15);
    toastLabel->setTextColor(UIColor::colorWithRed(1, 1, 1, 1));
    toastLabel->setFont(font);
    NSAttributedString text(kText, {.font = font});
    // "点击前往": four characters from index 8 (UTF-16 units, all in the basic plane).
    text.addAttributes({.font = font, .foregroundColor = UIColor::colorWithHexString("DF3031")},
                       NSMakeRange(8, 4));
    toastLabel->setAttributedText(text);
    toastLabel->textAlignment = NSTextAlignment::Left;
    addSubview(toastLabel);
    CGRect measured = boundingRectWithSize(std::string(kText), CGSizeMake(300, 36), {.font = font});

    arrowIconView->setImage(imageWithName("redArrowIcon"));
    addSubview(arrowIconView);

    // The fixed offsets centre both icons in a strip 36 points high: 10 + 16 + 10 here, 11 + 14 +
    // 11 for the arrow.
    mas_makeConstraints(finishIconView, [&](MASConstraintMaker& make) {
        make.width().equalTo(16.0);
        make.height().equalTo(16.0);
        make.top().equalTo(mas_top(self)).offset(10);
        make.left().equalTo(mas_left(self)).offset(10);
    });
    mas_makeConstraints(toastLabel, [&](MASConstraintMaker& make) {
        make.width().equalTo(measured.size.width + 10);
        make.height().equalTo(mas_height(self));
        make.top().equalTo(mas_top(self));
        make.left().equalTo(mas_left(self)).offset(36);
    });
    mas_makeConstraints(arrowIconView, [&](MASConstraintMaker& make) {
        make.width().equalTo(14.0);
        make.height().equalTo(14.0);
        make.top().equalTo(mas_top(self)).offset(11);
        // Takes back 6 of the label's 10 spare points, so the arrow starts 4 points after the
        // measured text. With a text 160 wide the label spans 36 to 206 and the arrow starts at
        // 200.
        make.left().equalTo(mas_right(toastLabel)).offset(-6);
    });
}

void QVFullScreenDownloadToast::drawRect(const CGRect& rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        return;
    }
    context->setFillColor(UIColor(0, 0, 0, 0.7));
    context->fillRect(rect);
    context->setLineWidth(1);
    context->setStrokeColor(*UIColor::colorWithHexString("#222222", 0.8));
    context->strokeLine(CGPointMake(0, 0.5), CGPointMake(rect.size.width, 0.5));
}
