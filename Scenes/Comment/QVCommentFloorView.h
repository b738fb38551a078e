#pragma once
// The thin nested frames behind one floor row, which make a comment's floors look stacked inside one
// another: the row carries the frames of every floor from its own to the outermost (at most five drawn),
// the first row tops them and each floor's frame closes under its own row.

#include <optional>
#include <utility>
#include <vector>

#include "platform/uikit/UIView.h"

class QVCommentFloorView : public UIView {
  public:
    using Segment = std::pair<CGPoint, CGPoint>;
    // Frames drawn at most, and their step inwards.
    static constexpr long kMostFrames = 5;
    static constexpr double kStep = 2.5;

    using UIView::UIView;
    std::string className() const override { return "QVCommentFloorView"; }

    // Frames that pass through this row (the row's depth), and the number of floor rows in the section.
    std::optional<long> floorNumber;
    std::optional<long> alwaysFloor;

    // The lines of a row `size` big, in drawing order; none before `floorNumber` is known.
    std::vector<Segment> frameSegments(CGSize size) const;
    void drawRect(const CGRect& rect) override;
};
