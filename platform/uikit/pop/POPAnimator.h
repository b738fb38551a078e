#pragma once
// Runs the spring library's animations on views, by key, one frame every 1/60 s of the main run loop's
// clock. Adding under a key that is in use replaces (and so removes) the animation there. The pop_*
// functions are the library's per-object operations.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/pop/POPAnimation.h"

class Timer;
class UIView;

class POPAnimator {
  public:
    static POPAnimator& sharedAnimator();

    void addAnimation(const std::shared_ptr<UIView>& view, const POPAnimationPtr& animation,
                      const std::string& key);
    // Removed animations stop where they are and their completion hears finished = false.
    void removeAnimation(const UIView& view, const std::string& key);
    void removeAllAnimations(const UIView& view);
    POPAnimationPtr animationForKey(const UIView& view, const std::string& key) const;
    std::vector<std::string> animationKeys(const UIView& view) const;

    static constexpr double kFrameInterval = 1.0 / 60;

  private:
    struct Target {
        std::weak_ptr<UIView> view;
        std::vector<std::pair<std::string, POPAnimationPtr>> animations;
    };
    void tick();
    void stopIfIdle();
    POPAnimationPtr take(const UIView& view, const std::string& key);

    std::map<const UIView*, Target> targets_;
    std::shared_ptr<Timer> timer_;
};

void pop_addAnimation(const std::shared_ptr<UIView>& view, const POPAnimationPtr& animation,
                      const std::string& key);
void pop_removeAnimationForKey(const UIView& view, const std::string& key);
void pop_removeAllAnimations(const UIView& view);
POPAnimationPtr pop_animationForKey(const UIView& view, const std::string& key);
std::vector<std::string> pop_animationKeys(const UIView& view);
