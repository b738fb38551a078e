/*
 * Builds a menu row and runs its action each time the selected flag is set to true, even if it
 * already was.
 */
#include "Scenes/Player/Views/PlayerPopMenuItem.h"

PlayerPopMenuItem::PlayerPopMenuItem(std::string title, const std::string& imageName, Action selectAction)
    : title(std::move(title)), selectAction(std::move(selectAction)) {
    if (!imageName.empty()) {
        image = UIImage::imageNamed(imageName);
    }
}

void PlayerPopMenuItem::setSelected(bool selected) {
    selected_ = selected;
    if (selected && selectAction) {
        selectAction();
    }
}
