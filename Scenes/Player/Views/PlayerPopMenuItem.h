#pragma once
// One row of the player's pop-up panel: a title (also its identity), an optional picture, a selected flag
// and what choosing the row does (run whenever the flag is set to true).

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIImage.h"

class PlayerPopMenuItem {
  public:
    using Action = std::function<void()>;
    // The picture is the image of that name, none when there is no such image.
    PlayerPopMenuItem(std::string title, const std::string& imageName, Action selectAction);

    std::string title;
    UIImagePtr image;
    Action selectAction;
    bool selected() const { return selected_; }
    // Setting true runs the choice.
    void setSelected(bool selected);
    // Shows the row as the current choice without running it (the list as it is opened).
    void markSelected() { selected_ = true; }

    // Items are equal when their titles are.
    bool isEqual(const PlayerPopMenuItem& other) const { return title == other.title; }

  private:
    bool selected_ = false;
};

using PlayerPopMenuItemPtr = std::shared_ptr<PlayerPopMenuItem>;
