#pragma once
// A value a spring or basic animation drives: one to four numbers, made from a number, point, size or
// rectangle and read back as one.

#include <array>
#include <cstddef>

#include "platform/uikit/Geometry.h"

class POPValue {
  public:
    POPValue() = default;
    POPValue(double value) : count_(1), v_{value, 0, 0, 0} {}
    POPValue(const CGPoint& point) : count_(2), v_{point.x, point.y, 0, 0} {}
    POPValue(const CGSize& size) : count_(2), v_{size.width, size.height, 0, 0} {}
    POPValue(const CGRect& rect)
        : count_(4), v_{rect.origin.x, rect.origin.y, rect.size.width, rect.size.height} {}

    size_t count() const { return count_; }
    double operator[](size_t i) const { return v_[i]; }
    double& operator[](size_t i) { return v_[i]; }

    double doubleValue() const { return v_[0]; }
    CGPoint pointValue() const { return {v_[0], v_[1]}; }
    CGSize sizeValue() const { return {v_[0], v_[1]}; }
    CGRect rectValue() const { return {{v_[0], v_[1]}, {v_[2], v_[3]}}; }
    bool operator==(const POPValue&) const = default;

  private:
    size_t count_ = 0;
    std::array<double, 4> v_{};
};
