#include "Scenes/VideoDetail/QVEpisodeBaseButton.h"

QVEpisodeBaseButton::QVEpisodeBaseButton(CGRect frame) : UIButton(frame) {}

void QVEpisodeBaseButton::setInfo(const nlohmann::json& item) {
    (void)item;
}

void QVEpisodeBaseButton::setState(long state) {
    _state = state;
}
