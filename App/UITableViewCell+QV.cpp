#include "App/UITableViewCell+QV.h"

namespace {
constexpr unsigned kStageOptions =
    UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionAllowUserInteraction;
}

void transitionAnimation(UITableViewCell& cell, std::function<void()> animation0, double duration0,
                         std::function<void()> animation1, double duration1,
                         std::function<void()> completion) {
    (void)cell;
    auto finishStage = [completion](bool finished) {
        if (finished && completion) {
            completion();
        }
    };
    UIView::animateWithDuration(
        duration0, 0, kStageOptions,
        [animation0] {
            if (animation0) {
                animation0();
            }
        },
        [animation1, duration1, finishStage](bool finished) {
            if (!finished) {
                return;
            }
            if (!animation1) {
                finishStage(true);
                return;
            }
            UIView::animateWithDuration(duration1, 0, kStageOptions, animation1, finishStage);
        });
}
