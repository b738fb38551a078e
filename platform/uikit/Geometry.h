/*
 * Plain value types, and inline functions that return new values and leave their arguments alone.
 * Nothing here clamps or normalises a negative width or height, so a max edge can lie before its
 * min edge. Equality compares the doubles exactly.
 */
#pragma once
// Points, sizes, rectangles and edge insets in points, with the rectangle helpers views use.

#include <algorithm>
#include <cmath>

struct CGPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    double width = 0;
    double height = 0;
    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect&) const = default;
};

struct UIEdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const UIEdgeInsets&) const = default;
};

inline CGPoint CGPointMake(double x, double y) {
    return {x, y};
}
inline CGSize CGSizeMake(double w, double h) {
    return {w, h};
}
inline CGRect CGRectMake(double x, double y, double w, double h) {
    return {{x, y}, {w, h}};
}
inline UIEdgeInsets UIEdgeInsetsMake(double top, double left, double bottom, double right) {
    return {top, left, bottom, right};
}

inline const CGRect CGRectZero{};

inline double CGRectGetMinX(const CGRect& r) {
    return r.origin.x;
}
inline double CGRectGetMinY(const CGRect& r) {
    return r.origin.y;
}
inline double CGRectGetMidX(const CGRect& r) {
    return r.origin.x + r.size.width / 2;
}
inline double CGRectGetMidY(const CGRect& r) {
    return r.origin.y + r.size.height / 2;
}
inline double CGRectGetMaxX(const CGRect& r) {
    return r.origin.x + r.size.width;
}
inline double CGRectGetMaxY(const CGRect& r) {
    return r.origin.y + r.size.height;
}
inline double CGRectGetWidth(const CGRect& r) {
    return r.size.width;
}
inline double CGRectGetHeight(const CGRect& r) {
    return r.size.height;
}

// The left and top edges count as inside, the right and bottom ones do not, so a point on the edge
// shared by two neighbours belongs to one of them only.
inline bool CGRectContainsPoint(const CGRect& r, const CGPoint& p) {
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y < r.origin.y + r.size.height;
}

// Touching is not enough: x 0 to 10 and x 10 to 20 share an edge but do not intersect.
inline bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) {
    return CGRectGetMinX(a) < CGRectGetMaxX(b) && CGRectGetMinX(b) < CGRectGetMaxX(a) &&
           CGRectGetMinY(a) < CGRectGetMaxY(b) && CGRectGetMinY(b) < CGRectGetMaxY(a);
}

// A width of 100 with left 10 and right 20 becomes 70; insets larger than the rectangle give a
// negative size.
inline CGRect UIEdgeInsetsInsetRect(const CGRect& r, const UIEdgeInsets& i) {
    return CGRectMake(r.origin.x + i.left, r.origin.y + i.top, r.size.width - i.left - i.right,
                      r.size.height - i.top - i.bottom);
}

inline CGRect CGRectOffset(const CGRect& r, double dx, double dy) {
    return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

// Each side moves by dx or dy, hence the doubling: width 100 with dx 10 becomes 80, and negative
// values grow the rectangle about its centre.
inline CGRect CGRectInset(const CGRect& r, double dx, double dy) {
    return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}
