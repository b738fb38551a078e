#include "Scenes/Comment/QVCommentFloorView.h"

#include <algorithm>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

std::vector<QVCommentFloorView::Segment> QVCommentFloorView::frameSegments(CGSize size) const {
    std::vector<Segment> lines;
    if (!floorNumber || *floorNumber <= 0) {
        return lines;
    }
    double w = size.width;
    double h = size.height;
    bool firstRow = alwaysFloor && *floorNumber == *alwaysFloor;
    for (long i = 0; i < std::min(*floorNumber, kMostFrames); ++i) {
        double x = static_cast<double>(i) * kStep + 0.5;
        double xr = w - static_cast<double>(i) * kStep - 0.5;
        if (firstRow) {
            lines.push_back({{x, h - 0.5}, {x, x}});
            lines.push_back({{x, x}, {xr, x}});
            lines.push_back({{xr, x}, {xr, h - 0.5}});
        } else {
            lines.push_back({{x, 0}, {x, h}});
            lines.push_back({{xr, h}, {xr, 0}});
        }
    }
    // The innermost frame of the row closes under it.
    double k = static_cast<double>(*floorNumber > kMostFrames - 1 ? kMostFrames - 1 : *floorNumber - 1);
    lines.push_back({{k * kStep + 0.5, h - 0.5}, {w - k * kStep - 0.5, h - 0.5}});
    return lines;
}

void QVCommentFloorView::drawRect(const CGRect& rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        return;
    }
    context->setStrokeColor(*UIColor::colorWithHexString("#e4e4e4"));
    context->setLineWidth(0.5);
    for (const auto& [from, to] : frameSegments(rect.size)) {
        context->strokeLine(from, to);
    }
}
