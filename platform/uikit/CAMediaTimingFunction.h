#pragma once
// The pace of an animation: a cubic Bézier curve from (0, 0) to (1, 1) through two control points, by
// name (linear, ease in, ease out, ease in and out, default) or by its points.

#include <memory>
#include <string>

inline const std::string kCAMediaTimingFunctionLinear = "linear";
inline const std::string kCAMediaTimingFunctionEaseIn = "easeIn";
inline const std::string kCAMediaTimingFunctionEaseOut = "easeOut";
inline const std::string kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline const std::string kCAMediaTimingFunctionDefault = "default";

class CAMediaTimingFunction {
  public:
    // An unknown name gives the linear curve.
    static std::shared_ptr<CAMediaTimingFunction> functionWithName(const std::string& name);
    static std::shared_ptr<CAMediaTimingFunction> functionWithControlPoints(double x1, double y1, double x2,
                                                                            double y2);

    // The name it was made with; empty for one made from control points.
    const std::string& name() const { return name_; }
    // Control point 0...3 as (x, y); points 0 and 3 are (0, 0) and (1, 1).
    void getControlPointAtIndex(int index, double values[2]) const;
    // How far the animated value has come (0...1) when `time` (0...1) of the duration has passed.
    double valueAtTime(double time) const;

  private:
    CAMediaTimingFunction(std::string name, double x1, double y1, double x2, double y2)
        : name_(std::move(name)), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

    std::string name_;
    double x1_, y1_, x2_, y2_;
};
