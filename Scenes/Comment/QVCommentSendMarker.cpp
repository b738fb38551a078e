/*
 * Makes the send mark and switches it between turning, still and hidden, by the same state numbers
 * that QVCommentList keeps in a comment's stateKey.
 */
#include "Scenes/Comment/QVCommentSendMarker.h"

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace comment_send_marker {

std::shared_ptr<UIImageView> make(std::function<void()> tapped) {
    auto marker = std::make_shared<UIImageView>(UIImage::imageNamed(kNotSentIcon));
    for (const char* frame : kSendingFrames) {
        // A frame whose picture is not found is left out, and the rest still turn.
        if (auto image = UIImage::imageNamed(frame)) {
            marker->animationImages.push_back(image);
        }
    }
    marker->animationDuration = 1;
    // In UIKit a repeat count of 0 means without end.
    marker->animationRepeatCount = 0;
    marker->contentMode = UIViewContentMode::ScaleAspectFit;
    marker->accessibilityLabel = "重新发送";
    marker->setHidden(true);
    // Image views ignore touches by default, so the tap would not arrive without this.
    marker->setUserInteractionEnabled(true);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(marker, [tapped = std::move(tapped)](UIGestureRecognizer&) { tapped(); });
    marker->addGestureRecognizer(tap);
    return marker;
}

void show(UIImageView& marker, long state) {
    if (state == 1) {
        marker.setHidden(false);
        marker.startAnimating();
    } else if (state == 2) {
        marker.setHidden(false);
        // Stopping brings back the view's own "not sent" picture.
        marker.stopAnimating();
    } else if (state == 0) {
        hide(marker);
    }
}

void hide(UIImageView& marker) {
    marker.setHidden(true);
    marker.stopAnimating();
}

}  // namespace comment_send_marker
