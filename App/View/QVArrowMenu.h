#pragma once
// What an arrow view reads of the pop-up menu it belongs to: the way the arrow points. The player views'
// pop-up menu controller derives from it, so the shared arrow need not know the player screens.

class QVArrowMenu {
  public:
    virtual ~QVArrowMenu() = default;

    // 0 none, 1 up, 2 down, 3 left, 4 right; a menu starts pointing up.
    long arrowDirection = 1;
};
