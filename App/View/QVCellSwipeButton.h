#pragma once
// A button of a swipe cell's strip: icon over title, calling its handler with the row it belongs to.

#include <functional>
#include <memory>

#include "App/View/QVIconTitleVerticalButton.h"
#include "platform/uikit/UITableViewCell.h"

class QVCellSwipeButton : public QVIconTitleVerticalButton {
  public:
    using Handler = std::function<void(const std::shared_ptr<UITableViewCell>& cell)>;

    // Made through create; the bare object has no action yet.
    QVCellSwipeButton() = default;
    std::string className() const override { return "QVCellSwipeButton"; }

    // A button of frame (0, 0, width, 0) that runs btnAction on touch-up inside.
    static std::shared_ptr<QVCellSwipeButton> create(float width);

    std::weak_ptr<UITableViewCell> cell;
    Handler actionHandler;

    // Registers btnAction for touch-up inside (again: registering twice adds nothing).
    void setup();
    // Calls the handler with the row, or with none when the row has gone.
    void btnAction();
};

using QVCellSwipeButtonPtr = std::shared_ptr<QVCellSwipeButton>;
