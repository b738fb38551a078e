/*
 * Keeps a row of titles with an enabled flag for each and at most one selected index. titles_ and
 * enabled_ are parallel, so an insertion or removal changes both and then moves selected_ to stay
 * on the same title. A touch is mapped through segmentAtPoint to an index, and a change of
 * selection by touch sends ValueChanged. The size follows from the titles, so edits to them
 * invalidate the intrinsic size.
 */
#include "platform/uikit/UISegmentedControl.h"

#include <algorithm>

#include "platform/uikit/TextLayout.h"

UISegmentedControl::UISegmentedControl(const std::vector<std::string>& items)
    : UIControl(CGRect{{0, 0}, naturalSize(items, {})}), titles_(items), enabled_(items.size(), true) {}

// Being static, it can run in the constructor before titles_ exists. Segments share the width of
// the widest title plus padding on both sides: three titles with a widest text of 40 give (40 +
// 20) * 3 = 180 by 29.
CGSize UISegmentedControl::naturalSize(const std::vector<std::string>& titles, NSTextAttributes attributes) {
    if (!attributes.font) {
        attributes.font = UIFont::systemFontOfSize(13);
    }
    double widest = 0;
    for (const auto& title : titles) {
        widest = std::max(widest, sizeWithAttributes(title, attributes).width);
    }
    return {(widest + 2 * kTitlePadding) * titles.size(), kHeight};
}

void UISegmentedControl::insertSegmentWithTitle(const std::string& title, size_t index, bool animated) {
    (void)animated;
    // An index past the end appends.
    index = std::min(index, titles_.size());
    titles_.insert(titles_.begin() + index, title);
    enabled_.insert(enabled_.begin() + index, true);
    // The selection follows its title: with segment 1 selected, an insertion at 1 moves it to 2.
    // The cast keeps the comparison signed, so no selection, which is -1, stays below any index.
    if (selected_ >= static_cast<long>(index)) {
        ++selected_;
    }
    invalidateIntrinsicContentSize();
}

void UISegmentedControl::removeSegmentAtIndex(size_t index, bool animated) {
    (void)animated;
    if (index >= titles_.size()) {
        return;
    }
    titles_.erase(titles_.begin() + index);
    enabled_.erase(enabled_.begin() + index);
    // Removing the selected segment leaves none selected rather than passing the selection to a
    // neighbour.
    if (selected_ == static_cast<long>(index)) {
        selected_ = UISegmentedControlNoSegment;
    } else if (selected_ > static_cast<long>(index)) {
        --selected_;
    }
    invalidateIntrinsicContentSize();
}

void UISegmentedControl::removeAllSegments() {
    titles_.clear();
    enabled_.clear();
    selected_ = UISegmentedControlNoSegment;
    invalidateIntrinsicContentSize();
}

std::string UISegmentedControl::titleForSegmentAtIndex(size_t index) const {
    return index < titles_.size() ? titles_[index] : std::string();
}

void UISegmentedControl::setTitle(const std::string& title, size_t index) {
    if (index < titles_.size()) {
        titles_[index] = title;
        invalidateIntrinsicContentSize();
    }
}

void UISegmentedControl::setEnabledForSegmentAtIndex(bool enabled, size_t index) {
    if (index < enabled_.size()) {
        enabled_[index] = enabled;
    }
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(size_t index) const {
    return index < enabled_.size() && enabled_[index];
}

void UISegmentedControl::setSelectedSegmentIndex(long index) {
    // Only the range is checked, so code may select a disabled segment, which a touch cannot.
    selected_ = index >= 0 && index < static_cast<long>(titles_.size()) ? index : UISegmentedControlNoSegment;
}

void UISegmentedControl::setTitleTextAttributes(const NSTextAttributes& attributes, unsigned state) {
    titleAttributes_[state] = attributes;
    invalidateIntrinsicContentSize();
}

NSTextAttributes UISegmentedControl::titleTextAttributesForState(unsigned state) const {
    auto it = titleAttributes_.find(state);
    return it == titleAttributes_.end() ? NSTextAttributes{} : it->second;
}

void UISegmentedControl::setBackgroundImage(UIImagePtr image, unsigned state, UIBarMetrics metrics) {
    backgrounds_[{state, metrics}] = std::move(image);
}

UIImagePtr UISegmentedControl::backgroundImageForState(unsigned state, UIBarMetrics metrics) const {
    auto it = backgrounds_.find({state, metrics});
    return it == backgrounds_.end() ? nullptr : it->second;
}

void UISegmentedControl::setDividerImage(UIImagePtr image, unsigned leftState, unsigned rightState,
                                         UIBarMetrics metrics) {
    dividers_[{leftState, rightState, metrics}] = std::move(image);
}

UIImagePtr UISegmentedControl::dividerImage(unsigned leftState, unsigned rightState,
                                            UIBarMetrics metrics) const {
    auto it = dividers_.find({leftState, rightState, metrics});
    return it == dividers_.end() ? nullptr : it->second;
}

CGRect UISegmentedControl::rectForSegmentAtIndex(size_t index) const {
    if (titles_.empty()) {
        return CGRectZero;
    }
    // Three segments in a width of 180 are 60 each, and index 1 starts at 60. The return above
    // keeps this from dividing by zero.
    double width = bounds().size.width / titles_.size();
    return CGRectMake(width * index, 0, width, bounds().size.height);
}

long UISegmentedControl::segmentAtPoint(const CGPoint& point) const {
    for (size_t i = 0; i < titles_.size(); ++i) {
        if (CGRectContainsPoint(rectForSegmentAtIndex(i), point)) {
            return static_cast<long>(i);
        }
    }
    return UISegmentedControlNoSegment;
}

void UISegmentedControl::endTrackingWithTouch(UITouch* touch) {
    if (!touch) {
        return;
    }
    long segment = segmentAtPoint(touch->locationInView(this));
    if (segment == UISegmentedControlNoSegment || !enabled_[segment]) {
        return;
    }
    if (momentary) {
        // Handlers may read selectedSegmentIndex, so the index is set while they run and cleared
        // after. With nothing kept, a second tap on the same segment sends again.
        selected_ = segment;
        sendActionsForControlEvents(UIControlEventValueChanged);
        selected_ = UISegmentedControlNoSegment;
        return;
    }
    // A tap on the segment already selected sends nothing.
    if (segment != selected_) {
        selected_ = segment;
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
}

CGSize UISegmentedControl::intrinsicContentSize() const {
    // Only the attributes of the normal state count, so the size does not change with the
    // selection.
    return naturalSize(titles_, titleTextAttributesForState(UIControlStateNormal));
}

std::string UISegmentedControl::debugText() const {
    std::string text;
    for (size_t i = 0; i < titles_.size(); ++i) {
        text += (i ? "|" : "") + titles_[i];
    }
    return text;
}

std::string UISegmentedControl::debugState() const {
    std::string flags = UIControl::debugState();
    return "selected=" + std::to_string(selected_) + (flags.empty() ? "" : " " + flags);
}
