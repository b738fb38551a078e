/*
 * Gives the picture view a black background as it is built.
 */
#include "Scenes/Player/Views/OvPlayerView.h"

OvPlayerView::OvPlayerView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::blackColor());
}
