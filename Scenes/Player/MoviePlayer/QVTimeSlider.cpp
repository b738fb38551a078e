/*
 * Computes the track's frame: bounds 30 high put it at y 13.
 */
#include "Scenes/Player/MoviePlayer/QVTimeSlider.h"

CGRect QVTimeSlider::trackRectForBounds(const CGRect& bounds) const {
    return CGRectMake(bounds.origin.x, (bounds.size.height - trackHeight()) / 2, bounds.size.width,
                      trackHeight());
}
