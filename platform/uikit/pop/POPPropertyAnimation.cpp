/*
 * An explicit fromValue wins, then the view's current value, then toValue.
 */
#include "platform/uikit/pop/POPPropertyAnimation.h"

void POPPropertyAnimation::start(UIView& view, double time) {
    (void)time;
    origin_ = fromValue ? *fromValue : (property ? property->read(view) : toValue);
}
