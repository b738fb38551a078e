#pragma once
// A row of equally wide segments with titles, one of them selected; touching up inside another segment
// selects it and sends ValueChanged. Title attributes, background and divider images per state.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"

constexpr long UISegmentedControlNoSegment = -1;

enum class UIBarMetrics { Default, Compact, DefaultPrompt, CompactPrompt };

class UISegmentedControl : public UIControl {
  public:
    explicit UISegmentedControl(const std::vector<std::string>& items = {});
    std::string className() const override { return "UISegmentedControl"; }
    std::string debugText() const override;
    std::string debugState() const override;

    size_t numberOfSegments() const { return titles_.size(); }
    void insertSegmentWithTitle(const std::string& title, size_t index, bool animated = false);
    void removeSegmentAtIndex(size_t index, bool animated = false);
    void removeAllSegments();
    std::string titleForSegmentAtIndex(size_t index) const;
    void setTitle(const std::string& title, size_t index);
    void setEnabledForSegmentAtIndex(bool enabled, size_t index);
    bool isEnabledForSegmentAtIndex(size_t index) const;

    long selectedSegmentIndex() const { return selected_; }
    // Setting it in code sends nothing; an index out of range selects no segment.
    void setSelectedSegmentIndex(long index);
    // A momentary control does not keep a selection after the touch.
    bool momentary = false;
    UIColorPtr tintColor;

    void setTitleTextAttributes(const NSTextAttributes& attributes, unsigned state);
    NSTextAttributes titleTextAttributesForState(unsigned state) const;
    void setBackgroundImage(UIImagePtr image, unsigned state, UIBarMetrics metrics = UIBarMetrics::Default);
    UIImagePtr backgroundImageForState(unsigned state, UIBarMetrics metrics = UIBarMetrics::Default) const;
    void setDividerImage(UIImagePtr image, unsigned leftState, unsigned rightState,
                         UIBarMetrics metrics = UIBarMetrics::Default);
    UIImagePtr dividerImage(unsigned leftState, unsigned rightState,
                            UIBarMetrics metrics = UIBarMetrics::Default) const;

    // The segment under a point in the control's coordinates, or UISegmentedControlNoSegment.
    long segmentAtPoint(const CGPoint& point) const;
    CGRect rectForSegmentAtIndex(size_t index) const;

    void endTrackingWithTouch(UITouch* touch) override;
    CGSize intrinsicContentSize() const override;

    static constexpr double kHeight = 29;
    static constexpr double kTitlePadding = 10;

  private:
    static CGSize naturalSize(const std::vector<std::string>& titles, NSTextAttributes attributes);

    std::vector<std::string> titles_;
    std::vector<bool> enabled_;
    long selected_ = UISegmentedControlNoSegment;
    std::map<unsigned, NSTextAttributes> titleAttributes_;
    std::map<std::pair<unsigned, UIBarMetrics>, UIImagePtr> backgrounds_;
    std::map<std::tuple<unsigned, unsigned, UIBarMetrics>, UIImagePtr> dividers_;
};

using UISegmentedControlPtr = std::shared_ptr<UISegmentedControl>;
