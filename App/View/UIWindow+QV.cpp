/*
 * Passes on the window's own snapshot unchanged.
 */
#include "App/View/UIWindow+QV.h"

UIImagePtr snapshotScreenWithGL(UIWindow& window) {
    return window.snapshot();
}
