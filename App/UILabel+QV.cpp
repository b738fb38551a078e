#include "App/UILabel+QV.h"

#include <cmath>

#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIFont.h"

double halfPointLineHeight(double lineHeight) {
    double whole = std::floor(lineHeight);
    return lineHeight - whole > 0.5 ? whole + 1 : whole + 0.5;
}

CGRect setNumberOfLinesUseWidth(UILabel& label, double width, int maximumLines) {
    UIFontPtr font = label.font() ? label.font() : UIFont::systemFontOfSize(17);
    double line = halfPointLineHeight(font->lineHeight());
    NSTextAttributes attributes;
    attributes.font = font;
    CGRect measured = boundingRectWithSize(label.text(), CGSize{width, 200 * line}, attributes);
    double lines = measured.size.height / line;
    label.setNumberOfLines(maximumLines < lines ? maximumLines : 0);
    return CGRectMake(measured.origin.x, measured.origin.y, width, line * std::ceil(lines));
}
