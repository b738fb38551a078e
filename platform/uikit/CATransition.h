#pragma once
// A transition of a layer's whole content (a screen swap in a window, say): how the new content comes in
// (fade, push, move in, reveal) and from which side, over a duration. Added without a key, it runs under
// the key "transition", replacing one still running.

#include <memory>
#include <string>

#include "platform/uikit/CAAnimation.h"

inline const std::string kCATransition = "transition";
inline const std::string kCATransitionFade = "fade";
inline const std::string kCATransitionMoveIn = "moveIn";
inline const std::string kCATransitionPush = "push";
inline const std::string kCATransitionReveal = "reveal";
inline const std::string kCATransitionFromRight = "fromRight";
inline const std::string kCATransitionFromLeft = "fromLeft";
inline const std::string kCATransitionFromTop = "fromTop";
inline const std::string kCATransitionFromBottom = "fromBottom";

class CATransition : public CAAnimation {
  public:
    static std::shared_ptr<CATransition> animation() { return std::make_shared<CATransition>(); }

    std::string type = kCATransitionFade;
    // Empty: the type's own direction.
    std::string subtype;
};
