#include "Scenes/History/QVFavoriteController.h"

std::shared_ptr<QVFavoriteController> QVFavoriteController::shared() {
    static auto controller = std::make_shared<QVFavoriteController>();
    return controller;
}
