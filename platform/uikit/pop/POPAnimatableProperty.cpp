/*
 * Maps a property name to an object holding a reader, a writer and a settling threshold. The
 * reader packs a view's value into a POPValue and the writer unpacks the same kind of value, so
 * animations can work on plain numbers without knowing the property.
 */
#include "platform/uikit/pop/POPAnimatableProperty.h"

#include "platform/uikit/UIView.h"

std::shared_ptr<POPAnimatableProperty> POPAnimatableProperty::propertyWithName(const std::string& name) {
    using P = POPAnimatableProperty;
    if (name == kPOPViewAlpha) {
        // The constructor is private, which rules out make_shared. The last argument is the
        // threshold: fine for alpha and center, a whole unit for rectangles and sizes.
        return std::shared_ptr<P>(new P(
            name, [](const UIView& view) { return POPValue(view.alpha()); },
            [](UIView& view, const POPValue& value) { view.setAlpha(value.doubleValue()); }, 0.01));
    }
    if (name == kPOPViewBounds) {
        return std::shared_ptr<P>(new P(
            name, [](const UIView& view) { return POPValue(view.bounds()); },
            [](UIView& view, const POPValue& value) { view.setBounds(value.rectValue()); }, 1));
    }
    if (name == kPOPViewCenter) {
        return std::shared_ptr<P>(new P(
            name, [](const UIView& view) { return POPValue(view.center()); },
            [](UIView& view, const POPValue& value) { view.setCenter(value.pointValue()); }, 0.01));
    }
    if (name == kPOPViewFrame) {
        return std::shared_ptr<P>(new P(
            name, [](const UIView& view) { return POPValue(view.frame()); },
            [](UIView& view, const POPValue& value) { view.setFrame(value.rectValue()); }, 1));
    }
    if (name == kPOPViewSize) {
        return std::shared_ptr<P>(new P(
            name, [](const UIView& view) { return POPValue(view.bounds().size); },
            [](UIView& view, const POPValue& value) {
                // Only the size is replaced: with a frame at (10, 20), writing 100 x 50 gives (10,
                // 20, 100, 50).
                CGRect frame = view.frame();
                view.setFrame({frame.origin, value.sizeValue()});
            },
            1));
    }
    return nullptr;
}
