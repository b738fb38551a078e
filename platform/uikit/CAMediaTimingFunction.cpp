#include "platform/uikit/CAMediaTimingFunction.h"

#include <algorithm>
#include <cmath>

namespace {
// One coordinate of the curve with end points 0 and 1 and control values a and b, at parameter s.
double bezier(double a, double b, double s) {
    double r = 1 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}
double bezierSlope(double a, double b, double s) {
    double r = 1 - s;
    return 3 * r * r * a + 6 * r * s * (b - a) + 3 * s * s * (1 - b);
}
}  // namespace

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(const std::string& name) {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    if (name == kCAMediaTimingFunctionEaseIn) {
        x1 = 0.42, y1 = 0, x2 = 1, y2 = 1;
    } else if (name == kCAMediaTimingFunctionEaseOut) {
        x1 = 0, y1 = 0, x2 = 0.58, y2 = 1;
    } else if (name == kCAMediaTimingFunctionEaseInEaseOut) {
        x1 = 0.42, y1 = 0, x2 = 0.58, y2 = 1;
    } else if (name == kCAMediaTimingFunctionDefault) {
        x1 = 0.25, y1 = 0.1, x2 = 0.25, y2 = 1;
    }
    return std::shared_ptr<CAMediaTimingFunction>(new CAMediaTimingFunction(name, x1, y1, x2, y2));
}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithControlPoints(double x1, double y1,
                                                                                        double x2,
                                                                                        double y2) {
    // Time runs forwards: the x coordinates stay within 0...1.
    return std::shared_ptr<CAMediaTimingFunction>(
        new CAMediaTimingFunction({}, std::clamp(x1, 0.0, 1.0), y1, std::clamp(x2, 0.0, 1.0), y2));
}

void CAMediaTimingFunction::getControlPointAtIndex(int index, double values[2]) const {
    const double points[4][2] = {{0, 0}, {x1_, y1_}, {x2_, y2_}, {1, 1}};
    int i = std::clamp(index, 0, 3);
    values[0] = points[i][0];
    values[1] = points[i][1];
}

double CAMediaTimingFunction::valueAtTime(double time) const {
    double x = std::clamp(time, 0.0, 1.0);
    // Find the curve parameter whose x is `time` (Newton, falling back to bisection), then read its y.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        double error = bezier(x1_, x2_, s) - x;
        double slope = bezierSlope(x1_, x2_, s);
        if (std::fabs(error) < 1e-9 || std::fabs(slope) < 1e-9) {
            break;
        }
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    if (std::fabs(bezier(x1_, x2_, s) - x) > 1e-7) {
        double low = 0, high = 1;
        s = x;
        for (int i = 0; i < 60; ++i) {
            if (bezier(x1_, x2_, s) < x) {
                low = s;
            } else {
                high = s;
            }
            s = (low + high) / 2;
        }
    }
    return bezier(y1_, y2_, s);
}
